/*
 * Implements the streams behind one pull interface, in which the caller passes a buffer and gets
 * back a size or an error text. A size of 0 without an error means the end, so callers must pass a
 * buffer that is not empty. The sources that wrap a reader, an exchange, a view or other sources
 * own none of them, while the temporary file owns its handle and its path.
 */
#include "api/byte_source.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/error_text.hpp"
#include "platform/new_file.hpp"
#include "util/token.hpp"

namespace ravo::api {

Task<SourceRead> PartSource::read(std::span<char> out) {
  http::PartRead r = co_await reader_.readPart(out);
  co_return SourceRead{r.size, std::move(r.error)};
}

Task<SourceRead> BodySource::read(std::span<char> out) {
  http::BodyRead r = co_await ex_.readBody(out);
  if (r.error) co_return SourceRead{0, "reading the request body failed: " + errorText(r.error)};
  co_return SourceRead{r.size, {}};
}

Task<SourceRead> MemorySource::read(std::span<char> out) {
  const std::size_t n = std::min(out.size(), rest_.size());
  std::memcpy(out.data(), rest_.data(), n);
  rest_.remove_prefix(n);
  co_return SourceRead{n, {}};
}

// When the first stream ends, the same call goes on to the second, so the caller never sees a 0
// between the two. An error leaves the first stream current.
Task<SourceRead> ChainSource::read(std::span<char> out) {
  if (!firstDone_) {
    SourceRead r = co_await first_.read(out);
    if (!r.error.empty() || r.size > 0) co_return r;
    firstDone_ = true;
  }
  co_return co_await second_.read(out);
}

// Bytes read before an error or an early end are kept. With a limit of 100000 and full reads, it
// asks for 65536 bytes and then 34464, so the source is never read past the limit.
Task<ReadUpTo> readUpTo(ByteSource& source, std::size_t limit) {
  ReadUpTo out;
  std::string chunk(std::min<std::size_t>(limit, 64 * 1024), '\0');
  while (out.bytes.size() < limit) {
    const std::size_t want = std::min(chunk.size(), limit - out.bytes.size());
    SourceRead r = co_await source.read(std::span(chunk.data(), want));
    if (!r.error.empty()) {
      out.error = std::move(r.error);
      break;
    }
    if (r.size == 0) break;
    out.bytes.append(chunk.data(), r.size);
  }
  co_return out;
}

TempFile::TempFile(TempFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      rewound_(other.rewound_) {
  // A moved-from path has no guaranteed value; clearing it keeps the other object's destructor
  // from removing the file.
  other.path_.clear();
}

TempFile::~TempFile() {
  if (file_) std::fclose(file_);
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
}

std::string TempFile::create(std::string_view bytes) {
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) return "no temporary folder: " + errorText(ec);
  std::error_code createError;
  for (int attempt = 0; attempt < 10 && !file_; ++attempt) {
    path_ = dir / ("ravo-" + randToken(12) + ".tmp");
    file_ = createNewFile(path_, createError);
  }
  if (!file_) {
    // Without a file of its own, the object must not remove whatever bears the last name tried.
    path_.clear();
    return "temporary file: " + errorText(createError);
  }
  // The flush brings write errors out here instead of at a later call. The file stays open on
  // failure, and the destructor closes and removes it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
      std::fflush(file_) != 0) {
    return std::string("temporary file: ") + std::strerror(errno);
  }
  return {};
}

// Moves the position that read() shares and leaves it at the end, so calling this between two
// reads cuts the stream short.
std::string TempFile::readAll(std::string& error) const {
  std::string out;
  if (!file_ || std::fseek(file_, 0, SEEK_SET) != 0) {
    error = "temporary file cannot be read";
    return out;
  }
  char chunk[64 * 1024];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) out.append(chunk, n);
  if (std::ferror(file_)) error = "temporary file cannot be read";
  return out;
}

Task<SourceRead> TempFile::read(std::span<char> out) {
  if (!file_) co_return SourceRead{0, "temporary file is not open"};
  // Only the first read rewinds, because create() leaves the position behind the written bytes. C
  // streams also require a seek between writing and reading.
  if (!rewound_) {
    rewound_ = true;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
      co_return SourceRead{0, "temporary file cannot be read"};
  }
  const std::size_t n = std::fread(out.data(), 1, out.size(), file_);
  // Bytes that arrived before an error are handed out first; the error is reported once a read
  // yields none.
  if (n == 0 && std::ferror(file_)) co_return SourceRead{0, "temporary file cannot be read"};
  co_return SourceRead{n, {}};
}

}  // namespace ravo::api
