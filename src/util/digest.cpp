#include "util/digest.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace ravo {
std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xf];
  }
  return out;
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(),
            &length))
    std::abort();  // only an allocation failure inside OpenSSL gets here
  return lowerHex(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

std::string randomHex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) std::abort();
  return lowerHex(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

}  // namespace ravo

namespace ravo {

struct Digest::State {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(ctx); }
};

namespace {

// Only allocation failures inside OpenSSL make these calls fail.
void require(int ok) {
  if (ok != 1) std::abort();
}

}  // namespace

Digest::Digest(Algorithm algorithm) : state_(std::make_unique<State>()) {
  require(state_->ctx != nullptr);
  require(EVP_DigestInit_ex(state_->ctx, algorithm == Algorithm::sha256 ? EVP_sha256() : EVP_sha1(),
                            nullptr));
}

Digest::Digest(const Digest& other) : state_(std::make_unique<State>()) {
  require(EVP_MD_CTX_copy_ex(state_->ctx, other.state_->ctx));
}

Digest& Digest::operator=(const Digest& other) {
  if (this != &other) require(EVP_MD_CTX_copy_ex(state_->ctx, other.state_->ctx));
  return *this;
}

Digest::~Digest() = default;

void Digest::update(std::span<const char> bytes) {
  require(EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()));
}

std::string Digest::raw() const {
  State copy;
  require(EVP_MD_CTX_copy_ex(copy.ctx, state_->ctx));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  require(EVP_DigestFinal_ex(copy.ctx, digest, &length));
  return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace ravo
