// Real TLS handshakes against a server context carrying the leaf source, with OpenSSL's own
// client verifying the chain and the name it connected by, over a socket pair.
#include "tls/leaf_source.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "tls_test_support.hpp"

namespace ravo::tls {
namespace {

using test::ifIP;

struct Handshake {
  bool serverDone = false;
  bool clientDone = false;
  long verifyResult = -1;
  std::vector<X509Ptr> chain;  // as the client received it, leaf first
};

bool isIpAddress(const std::string& name) {
  in_addr ignored;
  return inet_pton(AF_INET, name.c_str(), &ignored) == 1;
}

// Connects by `name` to a fresh connection of `server`, trusting only `root`.
Handshake handshake(SSL_CTX* server, X509* root, const std::string& name, int maxVersion = 0) {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Handshake out;
  std::thread serverSide([&] {
    SslPtr ssl(SSL_new(server));
    SSL_set_fd(ssl.get(), fds[1]);
    out.serverDone = SSL_accept(ssl.get()) == 1;
    ssl.reset();
    ::close(fds[1]);
  });

  SslCtxPtr clientCtx(SSL_CTX_new(TLS_client_method()));
  X509_STORE_add_cert(SSL_CTX_get_cert_store(clientCtx.get()), root);
  SSL_CTX_set_verify(clientCtx.get(), SSL_VERIFY_PEER, nullptr);
  if (maxVersion != 0) SSL_CTX_set_max_proto_version(clientCtx.get(), maxVersion);
  SslPtr client(SSL_new(clientCtx.get()));
  SSL_set_fd(client.get(), fds[0]);
  if (isIpAddress(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(client.get()), name.c_str());
  } else {
    SSL_set_tlsext_host_name(client.get(), name.c_str());
    SSL_set1_host(client.get(), name.c_str());
  }
  out.clientDone = SSL_connect(client.get()) == 1;
  out.verifyResult = SSL_get_verify_result(client.get());
  if (STACK_OF(X509)* chain = SSL_get_peer_cert_chain(client.get())) {
    for (int i = 0; i < sk_X509_num(chain); ++i) {
      X509* cert = sk_X509_value(chain, i);
      X509_up_ref(cert);
      out.chain.emplace_back(cert);
    }
  }
  serverSide.join();
  client.reset();
  ::close(fds[0]);
  return out;
}

class HandshakeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    authority_ = *loadOrCreateCA(folder_->path(), "DESKTOP-Ab1", Clock::now());
  }
  static void TearDownTestSuite() {
    authority_.reset();
    delete folder_;
  }

  void SetUp() override {
    server_.reset(SSL_CTX_new(TLS_server_method()));
    SSL_CTX_set_min_proto_version(server_.get(), TLS1_2_VERSION);
    installLeafSource(server_.get(),
                      std::make_shared<LeafSource>(authority_, "MyHost", "DESKTOP-Ab1", [this] {
                        std::lock_guard lock(mutex_);
                        return addresses_;
                      }));
  }

  Handshake connect(const std::string& name, int maxVersion = 0) {
    return handshake(server_.get(), authority_->certificate(), name, maxVersion);
  }

  static inline test::TempFolder* folder_ = nullptr;
  static inline std::shared_ptr<const CertificateAuthority> authority_;

  SslCtxPtr server_;
  std::mutex mutex_;
  std::vector<net::IfIP> addresses_{ifIP({192, 168, 1, 20}), ifIP({10, 0, 0, 5}, 8)};
};

TEST_F(HandshakeTest, EveryNameOfThePcVerifiesAndNoOther) {
  struct Case {
    const char* name;
    bool trusted;
  };
  const Case cases[] = {
      {"127.0.0.1", true},     {"localhost", true},         {"MyHost.local", true},
      {"myhost.local", true},  {"desktop-ab1.local", true}, {"192.168.1.20", true},
      {"10.0.0.5", true},      {"other.local", false},      {"desktop-ab1", false},
      {"192.168.1.21", false}, {"127.0.0.2", false},
  };
  for (const Case& c : cases) {
    const Handshake h = connect(c.name);
    EXPECT_EQ(h.clientDone, c.trusted) << c.name;
    EXPECT_EQ(h.serverDone, c.trusted) << c.name;
    EXPECT_EQ(h.verifyResult == X509_V_OK, c.trusted) << c.name << ": " << h.verifyResult;
  }
}

TEST_F(HandshakeTest, ChainIsTheLeafThenTheAuthorityOnEveryVersion) {
  for (int maxVersion : {0, TLS1_2_VERSION}) {
    const Handshake h = connect("MyHost.local", maxVersion);
    ASSERT_TRUE(h.clientDone) << maxVersion;
    ASSERT_EQ(h.chain.size(), 2u);
    EXPECT_EQ(test::nameEntry(X509_get_subject_name(h.chain[0].get()), NID_commonName),
              "MyHost.local");
    EXPECT_EQ(X509_cmp(h.chain[1].get(), authority_->certificate()), 0);
  }
  // Both connections were served the one cached leaf.
  EXPECT_EQ(X509_cmp(connect("localhost").chain[0].get(), connect("127.0.0.1").chain[0].get()), 0);
}

TEST_F(HandshakeTest, NextHandshakeAfterANetworkChangeNamesTheNewAddress) {
  EXPECT_EQ(connect("10.213.7.2").verifyResult, X509_V_ERR_IP_ADDRESS_MISMATCH);
  {
    std::lock_guard lock(mutex_);
    addresses_ = {ifIP({10, 213, 7, 2})};
  }
  EXPECT_TRUE(connect("10.213.7.2").clientDone);
  EXPECT_FALSE(connect("192.168.1.20").clientDone);
}

TEST_F(HandshakeTest, ReinstallingReplacesTheSourceAndTheContextOwnsIt) {
  auto renamed = std::make_shared<LeafSource>(authority_, "renamed", "",
                                              [] { return std::vector<net::IfIP>{}; });
  std::weak_ptr<LeafSource> watch = renamed;
  installLeafSource(server_.get(), std::move(renamed));
  EXPECT_TRUE(connect("renamed.local").clientDone);
  EXPECT_FALSE(connect("MyHost.local").clientDone);
  EXPECT_FALSE(watch.expired());
  server_.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(HandshakeTest, HandshakeFailsWhenNoLeafCanBeSigned) {
  // An authority whose key has no private half cannot sign.
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(authority_->key(), &der);
  const unsigned char* cursor = der;
  EvpPkeyPtr publicOnly(d2i_PUBKEY(nullptr, &cursor, size));
  OPENSSL_free(der);
  X509_up_ref(authority_->certificate());
  auto unusable = std::make_shared<const CertificateAuthority>(
      X509Ptr(authority_->certificate()), std::move(publicOnly), authority_->der(),
      authority_->pem());

  auto source =
      std::make_shared<LeafSource>(unusable, "MyHost", "", [] { return std::vector<net::IfIP>{}; });
  EXPECT_FALSE(source->getLeaf());
  installLeafSource(server_.get(), source);
  const Handshake h = connect("MyHost.local");
  EXPECT_FALSE(h.serverDone);
  EXPECT_FALSE(h.clientDone);
}

}  // namespace
}  // namespace ravo::tls
