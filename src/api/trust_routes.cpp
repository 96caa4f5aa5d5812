// The two public downloads through which a phone comes to trust the program's authority: the
// configuration profile for iPhones and the bare certificate for everything else.
#include "api/handlers.hpp"
#include "http/reply.hpp"
#include "tls/certificate_authority.hpp"
#include "tls/trust_profile.hpp"

namespace ravo::api {
namespace {

// No authority yet (still loading at start) or none at all (it could not be made).
constexpr std::string_view kNoAuthority = "sertifika hazır değil";

}  // namespace

Task<void> handleMobileConfig(Context& ctx, Exchange& ex) {
  const std::shared_ptr<const tls::CertificateAuthority> authority = ctx.authority.get();
  if (!authority) {
    co_await http::replyError(ex, 503, kNoAuthority);
    co_return;
  }
  ex.responseHeaders().set("Content-Type", "application/x-apple-aspen-config");
  ex.responseHeaders().set("Content-Disposition", "attachment; filename=\"Ravo.mobileconfig\"");
  co_await http::reply(ex, 200, tls::mobileConfigProfile(*authority, ctx.computerName));
}

Task<void> handleCACert(Context& ctx, Exchange& ex) {
  const std::shared_ptr<const tls::CertificateAuthority> authority = ctx.authority.get();
  if (!authority) {
    co_await http::replyError(ex, 503, kNoAuthority);
    co_return;
  }
  ex.responseHeaders().set("Content-Type", "application/x-x509-ca-cert");
  ex.responseHeaders().set("Content-Disposition", "attachment; filename=\"ravo.crt\"");
  co_await http::reply(ex, 200, authority->der());
}

}  // namespace ravo::api
