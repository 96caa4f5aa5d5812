#include "tls/leaf_source.hpp"

#include "util/log.hpp"

namespace ravo::tls {
namespace {

constexpr std::chrono::days kRenewBeforeEnd{7};

void freeInstalledSource(void*, void* source, CRYPTO_EX_DATA*, int, long, void*) {
  delete static_cast<std::shared_ptr<LeafSource>*>(source);
}

// The SSL_CTX slot that owns the installed source.
int sourceSlot() {
  static const int slot =
      SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeInstalledSource);
  return slot;
}

int presentLeaf(SSL* ssl, void* source) {
  Result<std::shared_ptr<const Leaf>> leaf = static_cast<LeafSource*>(source)->getLeaf();
  if (!leaf) {
    logLine("leaf: " + leaf.error().text);
    return 0;
  }
  const Leaf& l = **leaf;
  // The connection takes its own references; the cache may replace the leaf meanwhile.
  return SSL_use_cert_and_key(ssl, l.certificate.get(), l.key.get(), l.chain.get(), 1) == 1 ? 1 : 0;
}

}  // namespace

LeafSource::LeafSource(std::shared_ptr<const CertificateAuthority> authority, std::string host,
                       std::string computerName, AddressList localIPs, Now now)
    : authority_(std::move(authority)),
      host_(std::move(host)),
      computerName_(std::move(computerName)),
      localIPs_(std::move(localIPs)),
      now_(std::move(now)) {}

Result<std::shared_ptr<const Leaf>> LeafSource::getLeaf() {
  // The address list costs a socket and an interface listing: done before the lock, so waiting
  // handshakes do not queue behind each other's listing.
  std::vector<net::IfIP> addresses = localIPs_();
  std::string signature = net::ipsSignature(addresses);

  std::lock_guard lock(mutex_);
  const Seconds now = std::chrono::floor<std::chrono::seconds>(now_());
  if (leaf_ && signature == signature_ && now < leaf_->notAfter - kRenewBeforeEnd) return leaf_;

  Result<std::shared_ptr<const Leaf>> made =
      makeLeaf(*authority_, {host_, computerName_, std::move(addresses)}, now);
  if (!made) return made;
  leaf_ = *made;
  signature_ = std::move(signature);
  return made;
}

void installLeafSource(SSL_CTX* ctx, std::shared_ptr<LeafSource> source) {
  const int slot = sourceSlot();
  delete static_cast<std::shared_ptr<LeafSource>*>(SSL_CTX_get_ex_data(ctx, slot));
  auto* owned = new std::shared_ptr<LeafSource>(std::move(source));
  SSL_CTX_set_ex_data(ctx, slot, owned);
  SSL_CTX_set_cert_cb(ctx, presentLeaf, owned->get());
}

}  // namespace ravo::tls
