#include "http/tls_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fstream>

#include "http/reply.hpp"
#include "tls_test_server.hpp"
#include "util/log.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

asio::awaitable<void> handleEcho(http::Exchange& ex) {
  const auto& r = ex.request();
  const std::string facts = r.method + " " + r.path + " " + r.rawQuery + " " + r.host + " " +
                            std::to_string(r.version) + " " + (r.secure ? "secure" : "plain");
  co_await http::reply(ex, 200, facts);
}

std::string curl(const TlsTestServer& server, const std::string& options, std::string_view path) {
  return runCommand("curl -sS --max-time 30 --cacert " + server.caFile().string() + " " + options +
                    " '" + server.url(path) + "'")
      .output;
}

struct AlpnCase {
  const char* name;
  const char* curlOption;
  const char* negotiated;  // curl's %{http_version}
  const char* version;     // Request::version as the handler saw it
};

class AlpnTest : public ::testing::TestWithParam<AlpnCase> {};

TEST_P(AlpnTest, ChoosesTheSessionAndFillsTheRequest) {
  TlsTestServer server(handleEcho);
  const auto& c = GetParam();
  const std::string out =
      curl(server, std::string(c.curlOption) + " -w ' %{http_version}'", "/a%20b/c?x=%41&y");
  EXPECT_EQ(out, std::string("GET /a b/c x=%41&y 127.0.0.1:") + std::to_string(server.port()) +
                     " " + c.version + " secure " + c.negotiated);
}

INSTANTIATE_TEST_SUITE_P(Protocols, AlpnTest,
                         ::testing::Values(AlpnCase{"h2", "--http2", "2", "20"},
                                           AlpnCase{"http11", "--http1.1", "1.1", "11"},
                                           AlpnCase{"noAlpn", "--http2 --no-alpn", "1.1", "11"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TlsServerTest, OffersTls12AsTheLowestVersion) {
  TlsTestServer server(handleEcho);
  const std::string base =
      "curl -sS -o /dev/null -w '%{http_code}' --cacert " + server.caFile().string() + " ";
  EXPECT_EQ(runCommand(base + "--tls-max 1.2 " + server.url("/")).output, "200");
  EXPECT_EQ(runCommand(base + "--tlsv1.3 " + server.url("/")).output, "200");
  // A client that really offers TLS 1.1 (its own security level lowered) is refused.
  const auto old =
      runCommand("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(server.port()) +
                 " -tls1_1 -cipher DEFAULT@SECLEVEL=0 2>&1");
  EXPECT_NE(old.exitCode, 0);
  EXPECT_NE(old.output.find("alert protocol version"), std::string::npos) << old.output;
}

// A field value of 65,535 bytes cannot be held: HTTP/1.1 answers 431 and closes, HTTP/2 resets
// only the stream; the listener goes on serving either way.
TEST(TlsServerTest, AHeadTooLargeToHoldEndsOnlyItsRequest) {
  TlsTestServer server(handleEcho);
  const auto fieldFile = server.scratch("field.txt");
  std::ofstream(fieldFile) << "X: " << std::string(65535, 'a') << "\n";
  const std::string base =
      "curl -sS -o /dev/null -w '%{http_code}' --cacert " + server.caFile().string() + " ";
  EXPECT_EQ(runCommand(base + "--http1.1 -H @" + fieldFile.string() + " " + server.url("/")).output,
            "431");
  EXPECT_NE(runCommand(base + "--http2 -H @" + fieldFile.string() + " " + server.url("/") +
                       " 2>/dev/null")
                .output,
            "200");
  for (const char* version : {"--http1.1 ", "--http2 "})
    EXPECT_EQ(runCommand(base + version + server.url("/")).output, "200") << version;
}

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(openLogFile(scratch_ / "ravo.log")); }
  std::string log() const { return readText(scratch_ / "ravo.log"); }
  TempFolder scratch_;
};

// A raw connection that sends `bytes` and then nothing. True when the server closed it within
// the bound (the test's safety net, far above the shortened limit).
bool serverClosesStalledConnection(std::uint16_t port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval bound{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  bool closed = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), 0);
    char buffer[256];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    closed = n == 0 || errno == ECONNRESET;
  }
  ::close(fd);
  return closed;
}

TEST_F(LogFile, AStalledHandshakeIsClosedAtTheHeadLimit) {
  http::ServerOptions options;
  options.headerTimeout = 500ms;
  TlsTestServer server(handleEcho, options);
  // Nothing at all, and the first bytes of a ClientHello record.
  EXPECT_TRUE(serverClosesStalledConnection(server.port(), ""));
  EXPECT_TRUE(serverClosesStalledConnection(server.port(),
                                            std::string_view("\x16\x03\x01\x02\x00\x01", 6)));
  EXPECT_NE(log().find("https: TLS handshake with 127.0.0.1 did not finish in time"),
            std::string::npos)
      << log();
  // The listener still serves.
  EXPECT_EQ(runCommand("curl -sS -o /dev/null -w '%{http_code}' --cacert " +
                       server.caFile().string() + " " + server.url("/"))
                .output,
            "200");
}

TEST_F(LogFile, FailedHandshakesAreLoggedBriefly) {
  TlsTestServer server(handleEcho);
  // A client that does not trust the certificate, and one that speaks plain HTTP to the port.
  EXPECT_NE(runCommand("curl -sS " + server.url("/") + " 2>/dev/null").exitCode, 0);
  runCommand("curl -sS --max-time 10 http://127.0.0.1:" + std::to_string(server.port()) +
             "/ >/dev/null 2>&1");
  const std::string text = log();
  EXPECT_NE(text.find("https: TLS handshake with 127.0.0.1 failed: tlsv1 alert unknown ca"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("https: TLS handshake with 127.0.0.1 failed: http request"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("BEGIN"), std::string::npos);  // nothing of the certificate or key
}

std::string runClient(const TlsTestServer& server, const std::string& arguments) {
  const std::string script = std::string(RAVO_TEST_SOURCE_DIR) + "/tls_h1_client.py";
  std::string out = runCommand("/usr/bin/python3 " + script + " " + std::to_string(server.port()) +
                               " " + server.caFile().string() + " " + arguments)
                        .output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A phone that reconnects often resumes instead of a full handshake, on either version.
TEST(TlsServerTest, AReconnectingClientResumesItsSession) {
  TlsTestServer server(handleEcho);
  EXPECT_EQ(runClient(server, "resume 1.3"), "resumed");
  EXPECT_EQ(runClient(server, "resume 1.2"), "resumed");
}

// Whatever group a client offers a key share for first, the exchange settles on X25519 (after a
// retry request when it offered another) or on P-256 for a client without X25519.
TEST(TlsServerTest, KeyExchangeSettlesOnX25519OrP256) {
  TlsTestServer server(handleEcho);
  const struct {
    const char* offered;
    const char* chosen;  // as openssl s_client names the server's key
  } cases[] = {{"X25519", "X25519"}, {"P-384:X25519", "X25519"}, {"P-384:P-256", "prime256v1"}};
  for (const auto& c : cases) {
    const auto out =
        runCommand("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(server.port()) +
                   " -tls1_3 -groups " + c.offered + " 2>/dev/null");
    EXPECT_NE(out.output.find(std::string("Server Temp Key: ") +
                              (std::string_view(c.chosen) == "X25519" ? "" : "ECDH, ") + c.chosen),
              std::string::npos)
        << c.offered << "\n"
        << out.output;
  }
}

// While a request waits, the connection watches for the client going: a next request arriving
// meanwhile is answered after it, on the same connection; a client that goes cancels it.
TEST(TlsServerTest, AWaitingRequestIsFollowedByTheNextOrCancelledWhenTheClientGoes) {
  Observations facts;
  bool cancelled = false;
  TlsTestServer server([&](http::Exchange& ex) -> asio::awaitable<void> {
    const bool hold = ex.request().path == "/hold";
    if (hold || ex.request().path == "/wait") {
      const auto lasts = hold ? std::chrono::milliseconds(1h) : 500ms;
      asio::steady_timer wait(co_await asio::this_coro::executor, lasts);
      co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
      if (ex.cancelled()) {
        facts.update([&] { cancelled = true; });
        co_return;
      }
    }
    co_await handleEcho(ex);
  });
  EXPECT_EQ(runClient(server, "pipeline"), "/wait /next");
  {
    std::lock_guard lock(facts.mutex());
    EXPECT_FALSE(cancelled);
  }
  runClient(server, "leave");
  EXPECT_TRUE(facts.waitFor([&] { return cancelled; }));
}

TEST(TlsServerTest, AFailingCertificateSetupEndsServingWithItsError) {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(
      io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  http::error_code result;
  asio::co_spawn(
      io,
      http::serveHttps(std::move(acceptor), handleEcho, {},
                       [](SSL_CTX*) { return make_error_code(boost::system::errc::io_error); }),
      [&](std::exception_ptr, http::error_code ec) { result = ec; });
  io.run();
  EXPECT_EQ(result, make_error_code(boost::system::errc::io_error));
}

}  // namespace
}  // namespace ravo::test
