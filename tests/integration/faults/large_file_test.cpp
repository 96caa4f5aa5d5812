// A 5 GiB file over HTTP/1.1 and HTTP/2: uploaded, downloaded whole and by a Range past the
// 4 GiB mark, byte for byte, with exact sizes in the state and in "items.json".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "fault_support.hpp"

namespace ravo::test {
namespace {

// The test sends one sparse 5 GiB file over each protocol and follows it through the state, the
// saved file, the stored history and the downloads. Sizes and offsets go past 32 bits on purpose:
// cut to 32 bits, 5 GiB would read as 1 GiB. The source is made once and serves as the reference
// for every comparison, so it must stay unchanged throughout.
constexpr std::uint64_t kSize = 5ull << 30;
constexpr std::uint64_t kFourGiB = 4ull << 30;
constexpr std::size_t kMarker = 256 * 1024;

// Sparse: zeros, with patterned stretches every 256 MiB and across the 4 GiB mark, so that
// shifted or lost bytes show and the source costs little disk.
fs::path sparseSource(const fs::path& file) {
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  // Extending an empty file leaves holes that read as zeros and take no disk blocks.
  EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);
  std::vector<std::uint64_t> offsets{0, kFourGiB - kMarker / 2, kSize - kMarker};
  // The steps run from 256 MiB to 4864 MiB. The one at exactly 4 GiB overlaps the stretch across
  // the mark, which is harmless: the pattern depends on the absolute offset, so both write the
  // same bytes there.
  for (std::uint64_t at = 256ull << 20; at < kSize; at += 256ull << 20) offsets.push_back(at);
  for (std::uint64_t at : offsets) {
    const std::string bytes = patternBytes(kMarker, 5, at);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
              static_cast<ssize_t>(bytes.size()));
  }
  ::close(fd);
  return file;
}

std::string sourceBytes(const fs::path& file, std::uint64_t at, std::size_t n) {
  std::string out(n, '\0');
  const int fd = ::open(file.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, out.data(), n, static_cast<off_t>(at)), static_cast<ssize_t>(n));
  ::close(fd);
  return out;
}

// The shell reports the status of a pipeline's last command, so for "curl | cmp" the result is
// that of cmp.
int runShell(const fs::path& dir, const std::string& command) {
  const pid_t pid = spawnProcess({"sh", "-c", command}, {}, dir / "sh.out", dir / "sh.err");
  return waitForExit(pid, std::chrono::minutes(10));
}

TEST(LargeFiles, FiveGiBUpAndDownOverBothProtocols) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  const fs::path source = sparseSource(ravo.root() / "client" / "big.bin");
  const std::string key = "k=" + std::string(RavoProcess::kToken);
  struct Protocol {
    std::vector<std::string> flags;
    std::string base;
  };
  const std::vector<Protocol> protocols = {
      {{"--http1.1"}, "http://127.0.0.1:" + std::to_string(ravo.port)},
      {{"--http2", "-k"}, "https://127.0.0.1:" + std::to_string(ravo.port + 1)},
  };
  for (const Protocol& p : protocols) {
    SCOPED_TRACE(p.flags[0]);
    std::vector<std::string> upload = p.flags;
    upload.insert(upload.end(), {"--interface", kPhoneAddress, "-F", "f=@" + source.string(),
                                 p.base + "/api/upload?" + key});
    const auto started = std::chrono::steady_clock::now();
    // The temporary process object lives until the statement ends, so wait() reaps curl before its
    // destructor runs.
    ASSERT_EQ(CurlProcess(ravo.root(), upload).wait(), 200);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    std::cout << p.flags[0] << " upload of 5 GiB: " << seconds.count() << " s\n";

    const CurlReply state = ravo.curl({ravo.keyed("/api/state")});
    const boost::json::value document = boost::json::parse(state.body);
    // Newest first in the state, last in the history: both lookups must name the upload just made,
    // also in the second round.
    const auto& item = document.at("items").as_array().at(0);
    EXPECT_EQ(item.at("size").as_int64(), static_cast<std::int64_t>(kSize));
    const std::string id(item.at("id").as_string());
    const std::string name(item.at("name").as_string());
    EXPECT_EQ(fs::file_size(ravo.saveDir() / "Gelenler" / name), kSize);
    // The history may reach the disk after the reply. Until then the file can be missing or end
    // with the previous round's item, hence the id check.
    EXPECT_TRUE(eventually([&] {
      const auto history = jsonFile(ravo.dataDir() / "items.json");
      if (!history || history->as_array().empty()) return false;
      const auto& stored = history->as_array().back().as_object();
      return stored.at("id").as_string() == id &&
             stored.at("size").as_int64() == std::int64_t(kSize);
    }));

    const std::string file = p.base + "/f/" + id + "/" + name + "?" + key;
    std::string flags;
    for (const auto& f : p.flags) flags += f + " ";
    // With -f curl prints no error page, and cmp also fails on a short stream. Piping avoids a
    // second 5 GiB copy on disk.
    EXPECT_EQ(runShell(ravo.root(),
                       "curl -sf " + flags + "'" + file + "' | cmp - '" + source.string() + "'"),
              0)
        << readText(ravo.root() / "sh.out") << readText(ravo.root() / "sh.err");

    // A Range across and one past the 4 GiB mark.
    for (std::uint64_t from : {kFourGiB - 1000, kFourGiB + 12345}) {
      std::vector<std::string> args = p.flags;
      // Range ends are inclusive, so this asks for 100000 bytes. The first range starts 1000 bytes
      // below the mark, the second ends 112344 above it. Both lie within the patterned stretch,
      // 131072 bytes to each side, so no zeros are compared.
      const std::uint64_t to = from + 99999;
      args.insert(args.end(), {"-r", std::to_string(from) + "-" + std::to_string(to), file});
      const CurlReply part = ravo.curl(args);
      EXPECT_EQ(part.status, 206);
      // Field names are lower case over HTTP/2.
      std::string headers = part.headers;
      std::transform(headers.begin(), headers.end(), headers.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      // The closing line break pins the total, so a longer number cannot match.
      const std::string range = "content-range: bytes " + std::to_string(from) + "-" +
                                std::to_string(to) + "/" + std::to_string(kSize) + "\r\n";
      EXPECT_NE(headers.find(range), std::string::npos) << part.headers;
      // A plain comparison keeps 100000 raw bytes out of the failure message.
      EXPECT_TRUE(part.body == sourceBytes(source, from, 100000)) << "range from " << from;
    }
    fs::remove(ravo.saveDir() / "Gelenler" / name);  // room for the next run
  }
}

}  // namespace
}  // namespace ravo::test
