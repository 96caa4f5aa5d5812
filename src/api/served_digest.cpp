#include "api/served_digest.hpp"

#include <algorithm>

#include "api/off_thread.hpp"
#include "platform/utf8_path.hpp"

namespace ravo::api {
namespace {

// Read back per trip to the pool: large enough that the trips cost little beside the hashing.
constexpr std::uint64_t kReadBackBatch = 4 << 20;
constexpr std::size_t kReadBackPiece = 1 << 20;

}  // namespace

void ServedDigest::sentBytes(std::uint64_t offset, std::span<const char> bytes) {
  // Bytes still to be read back would come after these: the order is lost.
  if (broken_ || offset != next_ || unhashed_ > 0) {
    broken_ = true;
    return;
  }
  digest_.update(bytes);
  next_ += bytes.size();
}

Task<void> ServedDigest::sentRange(const ReadOnlyFile& file, std::uint64_t offset,
                                   std::uint64_t length) {
  if (broken_ || offset != next_) {
    broken_ = true;
    co_return;
  }
  next_ += length;
  unhashed_ += length;
  if (unhashed_ >= kReadBackBatch && next_ < size_) co_await hashSentRange(file);
}

Task<void> ServedDigest::hashSentRange(const ReadOnlyFile& file) {
  if (buffer_.empty()) buffer_.resize(kReadBackPiece);
  auto readBack = [this, &file] {
    for (std::uint64_t at = next_ - unhashed_; at < next_;) {
      std::error_code ec;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(next_ - at, buffer_.size()));
      const std::size_t got = file.readAt(at, std::span(buffer_.data(), want), ec);
      if (ec || got == 0) return false;
      digest_.update(std::span(buffer_.data(), got));
      at += got;
    }
    return true;
  };
  const bool read = co_await offThread(std::move(readBack));
  unhashed_ = 0;
  if (!read) broken_ = true;
}

Task<std::string> ServedDigest::whole(const ReadOnlyFile& file) {
  if (!broken_ && unhashed_ > 0) co_await hashSentRange(file);
  co_return broken_ || next_ != size_ ? std::string() : digest_.hex();
}

bool wantsServedDigest(Context& ctx, const Item& item, const FileStatus& status) {
  if (item.Kind != "file" || item.Dir != "out") return false;
  if (item.Sha256.empty()) return true;
  const bool changed = static_cast<std::uint64_t>(item.Size) != status.size ||
                       (item.Mtime != 0 && item.Mtime != status.modifiedUnixSeconds);
  if (!changed) return false;
  ctx.store.setFileDigest(item.ID, static_cast<std::int64_t>(status.size),
                          status.modifiedUnixSeconds, "");
  return true;
}

Task<void> recordServedDigest(Context& ctx, const Item& item, const FileStatus& served,
                              const ReadOnlyFile& file, const Exchange& ex, ServedDigest& digest) {
  const int code = ex.status();
  if (ex.request().method != "GET" || (code != 200 && code != 206)) co_return;
  const std::string sha256 = co_await digest.whole(file);
  if (sha256.empty()) co_return;
  // The bytes served belong to the file only if it did not change meanwhile; a file put in its
  // place under the same name counts as changed too.
  ReadOnlyFile now;
  FileStatus status;
  if (now.open(pathFromUtf8(item.Path)) || now.status(status)) co_return;
  if (status.size != served.size || status.modifiedUnixSeconds != served.modifiedUnixSeconds)
    co_return;
  ctx.store.setFileDigest(item.ID, static_cast<std::int64_t>(served.size),
                          served.modifiedUnixSeconds, sha256);
}

}  // namespace ravo::api
