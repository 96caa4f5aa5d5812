#pragma once
// Digests of bytes: keyed ones for proving that a peer holds a secret without sending it, and
// running ones over bytes that arrive piece by piece (received files, checksummed chunks).
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ravo {

// The lower-case hex HMAC-SHA256 of `message` under `key`.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// Bytes as lower-case hex, two digits each.
std::string lowerHex(std::string_view bytes);

// `n` bytes from the system's secure random source, as lower-case hex.
std::string randomHex(std::size_t n);

class Digest {
 public:
  enum class Algorithm { sha256, sha1 };

  explicit Digest(Algorithm algorithm = Algorithm::sha256);
  Digest(const Digest& other);  // the digest so far, to go back to when a piece is refused
  Digest& operator=(const Digest& other);
  ~Digest();

  void update(std::span<const char> bytes);
  // The digest of everything so far, as raw bytes and as lower-case hex; the state stays usable.
  std::string raw() const;
  std::string hex() const { return lowerHex(raw()); }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ravo
