#include "app/secure_listener.hpp"

#include "tls/certificate_authority.hpp"
#include "util/log.hpp"

namespace ravo {

void startSecureListener(boost::asio::io_context& io, api::Context& ctx) {
  auto authority = tls::loadOrCreateCA(ctx.config.dataDir(), ctx.computerName);
  if (!authority) {
    logLine("ca: " + authority.error().text);
    return;
  }
  ctx.authority.set(*authority);
  (void)io;
}

}  // namespace ravo
