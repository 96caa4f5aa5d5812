#pragma once
// The SHA-256 of an outgoing file (a copy in "Giden", a file offered in place), taken the first
// time a download serves it whole, from the bytes as they go out: the phone can then check what
// it received, and the PC never reads a file only to hash it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "api/handlers.hpp"
#include "util/digest.hpp"

namespace ravo::api {

class ServedDigest final : public http::SentFileObserver {
 public:
  // For a file of `size` bytes.
  explicit ServedDigest(std::uint64_t size) : size_(size) {}

  // The copying paths (TLS, HTTP/2): the bytes just copied out, hashed in place while they are
  // in the cache, as received files are hashed while they arrive.
  void sentBytes(std::uint64_t offset, std::span<const char> bytes) override;
  // The zero-copy path: the range is read back from the page cache and hashed on the blocking
  // pool, a few MiB at a time; the I/O thread serves its other connections meanwhile, and this
  // download waits for each batch. The file's last bytes wait for whole(), so that the reply
  // ends without a pause in which a satisfied client could leave and cancel it.
  Task<void> sentRange(const ReadOnlyFile& file, std::uint64_t offset,
                       std::uint64_t length) override;

  // The lower-case hex digest when the bytes seen were the whole file, in order; "" otherwise.
  Task<std::string> whole(const ReadOnlyFile& file);

 private:
  Task<void> hashSentRange(const ReadOnlyFile& file);

  std::uint64_t size_;
  Digest digest_;
  std::uint64_t next_ = 0;  // where the next bytes must start
  // Sent straight from the file and not read back yet: the last bytes before next_.
  std::uint64_t unhashed_ = 0;
  bool broken_ = false;  // a gap, an overlap or a failed read back: no digest
  std::vector<char> buffer_;
};

// Whether a download of `item` (whose file is now as `status` says) should take its digest: an
// outgoing file without one. A digest that the file's size or modification time contradicts is
// forgotten here.
bool wantsServedDigest(Context& ctx, const Item& item, const FileStatus& status);

// After the reply: records the digest when `ex` served the whole file (every byte handed to the
// connection) and the file at the item's path still has the size and modification time it had
// when the download began.
Task<void> recordServedDigest(Context& ctx, const Item& item, const FileStatus& served,
                              const ReadOnlyFile& file, const Exchange& ex, ServedDigest& digest);

}  // namespace ravo::api
