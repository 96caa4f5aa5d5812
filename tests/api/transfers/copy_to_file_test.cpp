#include "api/copy_to_file.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <cerrno>
#include <stdexcept>

#ifdef __linux__
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"

namespace ravo::api {
namespace {

namespace asio = boost::asio;
using test::randomBytes;
using test::sha256Of;
constexpr std::size_t kMiB = 1024 * 1024;

// Yields `bytes` in reads of at most `chunk` bytes, then ends, fails or throws.
class ScriptedSource : public ByteSource {
 public:
  enum class End { clean, error, exception };
  ScriptedSource(std::string_view bytes, std::size_t chunk, End end = End::clean)
      : rest_(bytes), chunk_(chunk), end_(end) {}

  Task<SourceRead> read(std::span<char> out) override {
    if (rest_.empty()) {
      if (end_ == End::exception) throw std::runtime_error("source broke");
      co_return SourceRead{0, end_ == End::error ? "connection reset" : ""};
    }
    const std::size_t n = std::min({out.size(), chunk_, rest_.size()});
    std::copy_n(rest_.data(), n, out.data());
    rest_.remove_prefix(n);
    co_return SourceRead{n, {}};
  }

 private:
  std::string_view rest_;
  std::size_t chunk_;
  End end_;
};

class CopyToFile : public testing::Test {
 protected:
  // Copies `source` into a new file under `mode` ("wb", or "rb" for a file that refuses writes).
  CopyOutcome copy(ByteSource& source,
                   std::int64_t limit = std::numeric_limits<std::int64_t>::max(),
                   const char* mode = "wb") {
    return copyBehind("", source, limit, mode);
  }
  // The same behind the bytes `already` in the file, as a resumed upload appends.
  CopyOutcome copyBehind(std::string_view already, ByteSource& source,
                         std::int64_t limit = std::numeric_limits<std::int64_t>::max(),
                         const char* mode = "r+b") {
    test::writeText(path_, already);
    std::FILE* file = std::fopen(path_.c_str(), mode);
    std::fseek(file, 0, SEEK_END);
    std::setvbuf(file, nullptr, _IONBF, 0);
    digest_ = Digest();
    second_ = Digest(Digest::Algorithm::sha1);
    CopyOutcome out;
    std::exception_ptr thrown;
    asio::io_context io;
    auto body = [&]() -> Task<void> {
      std::vector<Digest*> digests{&digest_, &second_};
      out = co_await copyToFile(source, file, std::move(digests), limit);
    };
    asio::co_spawn(io, body, [&](std::exception_ptr e) { thrown = e; });
    io.run();
    std::fclose(file);
    if (thrown) std::rethrow_exception(thrown);
    return out;
  }
  std::string written() const { return test::readText(path_); }

  test::TempFolder folder_;
  std::filesystem::path path_ = folder_ / "copy.bin";
  Digest digest_;
  Digest second_;  // a resumable chunk's checksum beside the file's digest
};

// Each digest and the write take the buffers on lanes of their own, and the file is flushed every
// few MiB beside the writes: the longest case passes several of those flushes.
TEST_F(CopyToFile, EveryLengthAndReadSizeArrivesWholeAndHashed) {
  const std::string bytes = randomBytes(9 * kMiB + kMiB / 2);
  const std::pair<std::size_t, std::size_t> cases[] = {
      {0, 1},
      {1, 1},
      {kMiB - 1, 64 * 1024},
      {kMiB, kMiB},
      {kMiB + 1, 4096},
      {2 * kMiB, 700 * 1024},
      {bytes.size(), 300 * 1024},
  };
  for (auto [size, chunk] : cases) {
    const std::string_view sent(bytes.data(), size);
    ScriptedSource source(sent, chunk);
    const CopyOutcome out = copy(source);
    EXPECT_EQ(out.copied, static_cast<std::int64_t>(size)) << size << " in " << chunk;
    EXPECT_TRUE(out.readError.empty() && !out.writeError && !out.tooLong) << size;
    EXPECT_TRUE(written() == sent) << size << " in " << chunk;
    EXPECT_EQ(digest_.hex(), sha256Of(sent)) << size << " in " << chunk;
    Digest sha1(Digest::Algorithm::sha1);
    sha1.update(sent);
    EXPECT_EQ(second_.hex(), sha1.hex()) << size << " in " << chunk;
  }
}

TEST_F(CopyToFile, StopsAtTheLimitABrokenSourceOrARefusedWrite) {
  const std::string bytes = randomBytes(2 * kMiB + kMiB / 2);

  ScriptedSource exact(bytes, 256 * 1024);
  EXPECT_FALSE(copy(exact, static_cast<std::int64_t>(bytes.size())).tooLong);
  ScriptedSource over(bytes, 256 * 1024);
  const CopyOutcome cut = copy(over, static_cast<std::int64_t>(bytes.size()) - 1);
  EXPECT_TRUE(cut.tooLong);
  EXPECT_LT(cut.copied, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(written().size(), static_cast<std::size_t>(cut.copied));

  // What arrived before the break is in the file and the digest.
  ScriptedSource broken(bytes, 512 * 1024, ScriptedSource::End::error);
  const CopyOutcome reset = copy(broken);
  EXPECT_EQ(reset.readError, "connection reset");
  EXPECT_EQ(reset.copied, static_cast<std::int64_t>(bytes.size()));
  EXPECT_TRUE(written() == bytes);
  EXPECT_EQ(digest_.hex(), sha256Of(bytes));

  // The exception comes out once the writes of what was read before it have ended.
  const std::string_view beforeThrow = std::string_view(bytes).substr(0, kMiB + kMiB / 2);
  ScriptedSource throwing(beforeThrow, 256 * 1024, ScriptedSource::End::exception);
  EXPECT_THROW(copy(throwing), std::runtime_error);
  EXPECT_TRUE(written() == beforeThrow);

  ScriptedSource refused(bytes, kMiB);
  const CopyOutcome readOnly = copy(refused, std::numeric_limits<std::int64_t>::max(), "rb");
  EXPECT_EQ(readOnly.writeError, std::error_code(EBADF, std::generic_category()));
  EXPECT_EQ(readOnly.copied, 0);
}

#ifdef __linux__
// Pages of `path` that the system holds in its cache.
std::size_t cachedPages(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((size + page - 1) / page);
  ::mincore(map, size, resident.data());
  ::munmap(map, size);
  ::close(fd);
  return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(),
                                                [](unsigned char r) { return (r & 1) != 0; }));
}

// A large upload must not push the rest of the machine's cache out: what is on the disk leaves it.
TEST_F(CopyToFile, LeavesTheFileOnTheDiskRatherThanInTheCache) {
  struct statfs fs {};
  ::statfs(folder_.path().c_str(), &fs);
  if (fs.f_type == TMPFS_MAGIC) GTEST_SKIP() << "a memory file system keeps every page";
  const std::string bytes = randomBytes(9 * kMiB + kMiB / 2);
  for (const std::size_t already : {std::size_t{0}, 3 * kMiB + 5}) {
    const std::string_view before = std::string_view(bytes).substr(0, already);
    const std::string_view rest = std::string_view(bytes).substr(already);
    ScriptedSource source(rest, 256 * 1024);
    ASSERT_EQ(copyBehind(before, source).copied, static_cast<std::int64_t>(rest.size()));
    EXPECT_EQ(cachedPages(path_), 0u) << already;
    EXPECT_TRUE(written() == bytes) << already;
  }
}
#endif

}  // namespace
}  // namespace ravo::api
