#include "api/handlers.hpp"

#include <gtest/gtest.h>

#include "desktop/fake/fake_desktop.hpp"
#include "support/fake_exchange.hpp"
#include "tls/certificate_authority.hpp"
#include "tls/pem_codec.hpp"
#include "tls/trust_profile.hpp"
#include "tls_test_support.hpp"

namespace ravo::api {
namespace {

class NoWrites : public DelayedCall {
 public:
  void schedule(std::chrono::milliseconds, std::function<void()>) override {}
};

class TrustRoutesTest : public testing::Test {
 protected:
  using Handler = Task<void> (*)(Context&, Exchange&);

  // A request from the phone's side of the network, for any path: the router decides the path.
  std::unique_ptr<test::FakeExchange> call(Handler handler, const char* method = "GET") {
    auto ex = std::make_unique<test::FakeExchange>(test::makeRequest(method, "/x", "192.168.1.30"));
    ex->run([&](Exchange& e) { return handler(ctx, e); });
    return ex;
  }
  void publishAuthority() {
    auto authority = tls::loadOrCreateCA(folder.path(), ctx.computerName, tls::Clock::now());
    ASSERT_TRUE(authority);
    ctx.authority.set(*authority);
  }

  test::TempFolder folder;
  ConfigStore config{folder.path(), folder.path()};
  HistoryStore store{folder.path(), std::make_unique<NoWrites>()};
  FakeDesktop desktop;
  Context ctx{config, store, desktop, "Ev & <PC>", {}, net::localIPs, {}};
};

TEST_F(TrustRoutesTest, ProfileRouteSendsTheProfileAsAnAttachment) {
  publishAuthority();
  for (const char* method : {"GET", "POST"}) {
    auto exchange = call(handleMobileConfig, method);
    test::FakeExchange& ex = *exchange;
    EXPECT_EQ(ex.status(), 200);
    EXPECT_EQ(ex.header("Content-Type"), "application/x-apple-aspen-config");
    EXPECT_EQ(ex.header("Content-Disposition"), "attachment; filename=\"Ravo.mobileconfig\"");
    EXPECT_FALSE(ex.responseHeaders().has("Cache-Control"));
    EXPECT_EQ(ex.body, tls::mobileConfigProfile(*ctx.authority.get(), "Ev & <PC>"));
    EXPECT_NE(ex.body.find("Ravo – Ev &amp; &lt;PC&gt;"), std::string::npos);
    EXPECT_EQ(ex.declaredLength, ex.body.size());
    EXPECT_TRUE(ex.finished);
  }
}

TEST_F(TrustRoutesTest, CertificateRouteSendsTheDerOfCaPem) {
  publishAuthority();
  for (const char* method : {"GET", "POST"}) {
    auto exchange = call(handleCACert, method);
    test::FakeExchange& ex = *exchange;
    EXPECT_EQ(ex.status(), 200);
    EXPECT_EQ(ex.header("Content-Type"), "application/x-x509-ca-cert");
    EXPECT_EQ(ex.header("Content-Disposition"), "attachment; filename=\"ravo.crt\"");
    EXPECT_FALSE(ex.responseHeaders().has("Cache-Control"));
    EXPECT_EQ(ex.body, *tls::firstPemBlock(test::readText(folder / "ca.pem")));
    EXPECT_TRUE(ex.finished);
  }
}

TEST_F(TrustRoutesTest, WithoutAnAuthorityBothRoutesAnswer503) {
  for (auto handler : {handleMobileConfig, handleCACert}) {
    auto exchange = call(handler);
    test::FakeExchange& ex = *exchange;
    EXPECT_EQ(ex.status(), 503);
    EXPECT_EQ(ex.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(ex.header("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(ex.responseHeaders().has("Content-Disposition"));
    EXPECT_EQ(ex.body, "sertifika hazır değil\n");
  }
  EXPECT_TRUE(desktop.calls().empty());
}

}  // namespace
}  // namespace ravo::api
