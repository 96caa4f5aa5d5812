#include "app/secure_listener.hpp"

#include <boost/asio/co_spawn.hpp>

#include "api/routes.hpp"
#include "http/spawn_failure.hpp"
#include "http/tls_server.hpp"
#include "platform/error_text.hpp"
#include "tls/certificate_authority.hpp"
#include "tls/leaf_source.hpp"
#include "util/log.hpp"

namespace ravo {

void startSecureListener(boost::asio::io_context& io, api::Context& ctx,
                         const http::ServerOptions& options) {
  auto authority = tls::loadOrCreateCA(ctx.config.dataDir(), ctx.computerName);
  if (!authority) {
    logLine("ca: " + authority.error().text);
    return;
  }
  ctx.authority.set(*authority);

  const Config config = ctx.config.get();
  auto listener = http::openListener(io, static_cast<std::uint16_t>(config.Port + 1));
  if (!listener) {
    logLine("https: " + errorText(listener.error()));
    return;
  }
  auto leaves =
      std::make_shared<tls::LeafSource>(*authority, config.Host, ctx.computerName, ctx.localIPs);
  auto certificates = [leaves](SSL_CTX* sslContext) {
    tls::installLeafSource(sslContext, leaves);
    return http::error_code{};
  };
  boost::asio::co_spawn(io,
                        http::serveHttps(
                            std::move(*listener),
                            [mux = api::newMux(ctx)](http::Exchange& ex) { return mux.serve(ex); },
                            options, certificates),
                        http::LogFailure{"https"});
}

}  // namespace ravo
