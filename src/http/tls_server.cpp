#include "http/tls_server.hpp"

#include <openssl/ssl.h>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "http/accept_loop.hpp"
#include "http/burst_heap_release.hpp"
#include "http/deadline.hpp"
#include "http/sessions.hpp"
#include "http/tls_stream.hpp"
#include "http/use_tuple.hpp"
#include "platform/error_text.hpp"
#include "platform/heap.hpp"
#include "util/log.hpp"

namespace ravo::http {
namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// ALPN wire form, in the server's order of preference.
constexpr unsigned char kProtocols[] = {2, 'h', '2', 8, 'h', 't', 't', 'p', '/', '1', '.', '1'};

int selectProtocol(SSL*, const unsigned char** out, unsigned char* outLength,
                   const unsigned char* offered, unsigned int offeredLength, void*) {
  unsigned char* chosen = nullptr;
  if (SSL_select_next_proto(&chosen, outLength, kProtocols, sizeof kProtocols, offered,
                            offeredLength) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;  // no common protocol: go on without ALPN, as HTTP/1.1
  }
  *out = chosen;
  return SSL_TLSEXT_ERR_OK;
}

boost::system::result<std::shared_ptr<SSL_CTX>> makeContext(const CertificateSetup& configure) {
  SSL_CTX* native = SSL_CTX_new(TLS_server_method());
  if (!native) return make_error_code(asio::error::no_memory);
  std::shared_ptr<SSL_CTX> context(native, SSL_CTX_free);
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  // No renegotiation: HTTP/2 forbids it, and client-initiated renegotiation costs the server a
  // handshake each time.
  SSL_CTX_set_options(native, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  // Key exchange on X25519, which browsers offer first, or P-256, which every TLS client has; not
  // left to the machine's OpenSSL configuration, which may rank larger curves first: each
  // connection keeps its exchange's keys, and an X25519 pair is ~3 KiB smaller than a P-384 one.
  if (SSL_CTX_set1_groups_list(native, "X25519:P-256") != 1) {
    return make_error_code(asio::error::invalid_argument);
  }
  SSL_CTX_set_verify(native, SSL_VERIFY_NONE, nullptr);
  SSL_CTX_set_alpn_select_cb(native, selectProtocol, nullptr);
  if (configure) {
    if (auto ec = configure(native)) return ec;
  }
  return context;
}

bool negotiatedHttp2(TlsStream& stream) {
  const unsigned char* protocol = nullptr;
  unsigned int length = 0;
  SSL_get0_alpn_selected(stream.native_handle(), &protocol, &length);
  return std::string_view(reinterpret_cast<const char*>(protocol), protocol ? length : 0) == "h2";
}

// The handshake counts against the head limit, so a client that connects and never finishes it
// holds the connection no longer than one that never sends its request. The limit closes the
// socket, as a request head's does, rather than racing a timer against the handshake: with the
// race's two coroutines and their group, a connection that then waited held ~0.6 KiB more heap.
asio::awaitable<bool> handshake(TlsStream& stream, Clock::time_point deadline,
                                const std::string& peer, BurstHeapRelease& heapRelease) {
  Deadline limit(stream.next_layer());
  limit.arm(deadline);
  const auto [ec] = co_await stream.async_handshake(kUseTuple);
  limit.disarm();
  heapRelease.handshakeEnded();
  if (limit.expired()) {
    logLine("https: TLS handshake with " + peer + " did not finish in time");
    co_return false;
  }
  if (ec) {
    // The reason names the alert or the fault ("tlsv1 alert unknown ca" from a phone that does
    // not trust the authority yet); nothing of the keys.
    logLine("https: TLS handshake with " + peer + " failed: " + errorText(ec));
    co_return false;
  }
  co_return true;
}

// close_notify, so that the client knows the connection ended on purpose; a client that does not
// answer in time is not waited for.
asio::awaitable<void> sayGoodbye(TlsStream& stream) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(stream.get_executor(), std::chrono::seconds(1));
  co_await (stream.async_shutdown(kUseTuple) || timer.async_wait(kUseTuple));
}

// What the connections of one listener share, in one piece: each connection holds a pointer to it
// rather than copies (a waiting connection's frame is memory it keeps), and may outlive the
// listener.
struct Listener {
  std::shared_ptr<SSL_CTX> context;
  Handler handler;
  ServerOptions options;
  Http2Options http2;
  std::shared_ptr<BurstHeapRelease> heapRelease;
};

asio::awaitable<void> serveConnection(tcp::socket socket, std::shared_ptr<const Listener> listener,
                                      Clock::time_point deadline,
                                      std::shared_ptr<ConnectionSlot> slot) {
  const std::string& peer = slot->peer();
  TlsStream stream(std::move(socket), listener->context.get());
  // Until a session takes over, any stop ends the handshake.
  slot->onStop([&stream](StopKind) {
    error_code ignored;
    stream.next_layer().close(ignored);
  });
  const bool established = co_await handshake(
      stream, deadline, peer, *listener->heapRelease);  // g++ 12: not in a condition
  slot->onStop({});
  if (!established) co_return;
  if (negotiatedHttp2(stream)) {
    co_await serveHttp2(stream, listener->handler, listener->http2, *slot);
  } else {
    co_await serveHttp1(stream, listener->handler, listener->options, deadline, *slot);
  }
  if (slot->draining() && stream.next_layer().is_open()) co_await sayGoodbye(stream);
}

}  // namespace

asio::awaitable<error_code> serveHttps(tcp::acceptor acceptor, Handler handler,
                                       ServerOptions options,
                                       CertificateSetup configureCertificates, Http2Options http2) {
  auto context = makeContext(configureCertificates);
  if (!context) co_return context.error();
  if (!options.connections) options.connections = std::make_shared<ConnectionTable>();
  auto heapRelease = std::make_shared<BurstHeapRelease>(
      acceptor.get_executor(), BurstHeapRelease::Settings{}, releaseFreeHeap);
  auto listener = std::make_shared<const Listener>(
      Listener{*context, std::move(handler), std::move(options), http2, std::move(heapRelease)});
  // Named, not a temporary of the co_await expression: g++ 12 would destroy that twice.
  const ConnectionStart start = [&](tcp::socket socket, Clock::time_point deadline,
                                    std::shared_ptr<ConnectionSlot> slot) {
    auto executor = socket.get_executor();
    auto session = serveConnection(std::move(socket), listener, deadline, slot);
    startSession(executor, std::move(session), std::move(slot), "https: connection failed");
  };
  co_return co_await acceptConnections(acceptor, listener->options, start);
}

}  // namespace ravo::http
