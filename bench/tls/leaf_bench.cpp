// What a handshake costs the HTTPS listener: making a leaf, finding the cached one, and whole
// TLS handshakes (OpenSSL client and server in this process, over a non-blocking socket pair).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tls/leaf_source.hpp"

namespace ravo::tls {
namespace {

std::vector<net::IfIP> twoAddresses() {
  std::vector<net::IfIP> list(2);
  list[0].ip = {192, 168, 1, 20};
  list[0].IP = "192.168.1.20";
  list[0].network = {192, 168, 1, 0};
  list[0].prefixLength = 24;
  list[1].ip = {10, 0, 0, 5};
  list[1].IP = "10.0.0.5";
  list[1].network = {10, 0, 0, 0};
  list[1].prefixLength = 8;
  return list;
}

// One authority for the whole run, in a scratch folder.
const std::shared_ptr<const CertificateAuthority>& benchAuthority() {
  static const std::shared_ptr<const CertificateAuthority> authority = [] {
    std::string folder =
        (std::filesystem::temp_directory_path() / "ravo-tls-bench-XXXXXX").string();
    ::mkdtemp(folder.data());
    auto made = loadOrCreateCA(folder, "BENCH-PC");
    std::filesystem::remove_all(folder);
    return *made;
  }();
  return authority;
}

void BM_MakeLeaf(benchmark::State& state) {
  const LeafNames names{"ravo", "BENCH-PC", twoAddresses()};
  const Seconds now = std::chrono::floor<std::chrono::seconds>(Clock::now());
  for (auto _ : state) benchmark::DoNotOptimize(makeLeaf(*benchAuthority(), names, now));
}
BENCHMARK(BM_MakeLeaf)->Unit(benchmark::kMicrosecond);

// The lookup every handshake makes while the addresses stay as they are.
void BM_CachedLeafFixedAddresses(benchmark::State& state) {
  LeafSource source(benchAuthority(), "ravo", "BENCH-PC", twoAddresses);
  for (auto _ : state) benchmark::DoNotOptimize(source.getLeaf());
}
BENCHMARK(BM_CachedLeafFixedAddresses)->Unit(benchmark::kMicrosecond);

// The same with this machine's real interface listing and route probe (a UDP connect, which
// sends nothing).
void BM_CachedLeafSystemAddresses(benchmark::State& state) {
  LeafSource source(benchAuthority(), "ravo", "BENCH-PC");
  for (auto _ : state) benchmark::DoNotOptimize(source.getLeaf());
}
BENCHMARK(BM_CachedLeafSystemAddresses)->Unit(benchmark::kMicrosecond);

bool step(SSL* ssl, bool& done, bool server) {
  if (done) return true;
  const int r = server ? SSL_accept(ssl) : SSL_connect(ssl);
  if (r == 1) return done = true;
  const int error = SSL_get_error(ssl, r);
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE;
}

// One full handshake, client verifying the chain and the name "ravo.local".
bool handshakeOnce(SSL_CTX* server, SSL_CTX* client) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return false;
  for (int fd : fds) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  SslPtr s(SSL_new(server));
  SslPtr c(SSL_new(client));
  SSL_set_fd(s.get(), fds[1]);
  SSL_set_fd(c.get(), fds[0]);
  SSL_set_tlsext_host_name(c.get(), "ravo.local");
  SSL_set1_host(c.get(), "ravo.local");
  bool serverDone = false, clientDone = false, ok = true;
  while (ok && !(serverDone && clientDone))
    ok = step(c.get(), clientDone, false) && step(s.get(), serverDone, true);
  ok = ok && SSL_get_verify_result(c.get()) == X509_V_OK;
  s.reset();
  c.reset();
  ::close(fds[0]);
  ::close(fds[1]);
  return ok;
}

// range(0): highest protocol version. range(1): 1 when the addresses change before every
// handshake, so that each one makes a new leaf. range(2): 1 to keep the groups of the system's
// OpenSSL configuration, 0 for the order phones offer (X25519 first).
void BM_Handshake(benchmark::State& state) {
  int generation = 0;
  const bool changing = state.range(1) == 1;
  SslCtxPtr server(SSL_CTX_new(TLS_server_method()));
  SSL_CTX_set_min_proto_version(server.get(), TLS1_2_VERSION);
  installLeafSource(server.get(),
                    std::make_shared<LeafSource>(benchAuthority(), "ravo", "BENCH-PC", [&] {
                      auto list = twoAddresses();
                      if (changing) {
                        list[0].ip[3] = static_cast<std::uint8_t>(++generation);
                        list[0].IP = "192.168.1." + std::to_string(list[0].ip[3]);
                      }
                      return list;
                    }));
  SslCtxPtr client(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set_max_proto_version(client.get(), static_cast<int>(state.range(0)));
  if (state.range(2) == 0) {
    SSL_CTX_set1_groups_list(server.get(), "X25519:P-256:P-384");
    SSL_CTX_set1_groups_list(client.get(), "X25519:P-256:P-384");
  }
  X509_STORE_add_cert(SSL_CTX_get_cert_store(client.get()), benchAuthority()->certificate());
  SSL_CTX_set_verify(client.get(), SSL_VERIFY_PEER, nullptr);
  for (auto _ : state) {
    if (!handshakeOnce(server.get(), client.get())) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_Handshake)
    ->ArgNames({"version", "newLeaf", "systemGroups"})
    ->Args({TLS1_3_VERSION, 0, 0})
    ->Args({TLS1_2_VERSION, 0, 0})
    ->Args({TLS1_3_VERSION, 1, 0})
    ->Args({TLS1_3_VERSION, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// The same handshake with one certificate fixed on the context and no callback: the baseline
// that shows what the per-handshake leaf lookup adds.
void BM_HandshakeFixedCertificate(benchmark::State& state) {
  auto leaf = makeLeaf(*benchAuthority(), {"ravo", "BENCH-PC", twoAddresses()},
                       std::chrono::floor<std::chrono::seconds>(Clock::now()));
  SslCtxPtr server(SSL_CTX_new(TLS_server_method()));
  SSL_CTX_use_cert_and_key(server.get(), (*leaf)->certificate.get(), (*leaf)->key.get(),
                           (*leaf)->chain.get(), 1);
  SslCtxPtr client(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set1_groups_list(server.get(), "X25519:P-256:P-384");
  SSL_CTX_set1_groups_list(client.get(), "X25519:P-256:P-384");
  X509_STORE_add_cert(SSL_CTX_get_cert_store(client.get()), benchAuthority()->certificate());
  SSL_CTX_set_verify(client.get(), SSL_VERIFY_PEER, nullptr);
  for (auto _ : state) {
    if (!handshakeOnce(server.get(), client.get())) {
      state.SkipWithError("handshake failed");
      break;
    }
  }
}
BENCHMARK(BM_HandshakeFixedCertificate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ravo::tls
