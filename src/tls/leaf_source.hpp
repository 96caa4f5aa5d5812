#pragma once
// The per-handshake certificate of the HTTPS listener: one cached leaf, renewed when the PC's
// LAN addresses change or the leaf nears its end.
//
// Use: after the authority is loaded,
//   auto source = std::make_shared<tls::LeafSource>(authority, config.get().Host, computerName);
//   tls::installLeafSource(sslCtx, source);
// Every handshake on sslCtx then presents the leaf followed by the authority's certificate.
#include <openssl/ssl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/lan_addresses.hpp"
#include "tls/certificate_authority.hpp"
#include "tls/leaf_certificate.hpp"
#include "tls/result.hpp"

namespace ravo::tls {

class LeafSource {
 public:
  using AddressList = std::function<std::vector<net::IfIP>()>;
  using Now = std::function<Clock::time_point()>;

  // `host` is the configured name (fixed once the configuration is loaded); `computerName` is ""
  // when it cannot be read. The address list and the clock are parameters so that tests can
  // choose them.
  LeafSource(std::shared_ptr<const CertificateAuthority> authority, std::string host,
             std::string computerName, AddressList localIPs = net::localIPs, Now now = &Clock::now);

  // The cached leaf while the address signature is unchanged and the leaf ends more than 7 days
  // from now; otherwise a new leaf, which replaces the cache. On failure the cache stays as it was.
  // Safe from any thread: concurrent callers after an address change share one new leaf.
  Result<std::shared_ptr<const Leaf>> getLeaf();

 private:
  std::shared_ptr<const CertificateAuthority> authority_;
  std::string host_;
  std::string computerName_;
  AddressList localIPs_;
  Now now_;

  std::mutex mutex_;  // the leaf lock: guards leaf_ and signature_, held while a leaf is made
  std::shared_ptr<const Leaf> leaf_;
  std::string signature_;
};

// Installs `source` as the certificate callback of `ctx` (SSL_CTX_set_cert_cb): the client's
// hello is not looked at, every connection gets getLeaf()'s leaf and chain; when no leaf can be
// made the handshake fails and the error is logged. `ctx` holds `source` until it is freed;
// installing again replaces the previous source.
void installLeafSource(SSL_CTX* ctx, std::shared_ptr<LeafSource> source);

}  // namespace ravo::tls
