// Routes whose handlers are still being built. Each answers 501 behind the access check, so the
// access rules of every route already hold; an entry leaves this file when its handler lands.
#include "api/handlers.hpp"
#include "http/reply.hpp"

namespace ravo::api {
namespace {

Task<void> notBuiltYet(Exchange& ex) { co_await http::replyError(ex, 501, "henüz hazır değil"); }

}  // namespace

Task<void> handleMobileConfig(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleCACert(Context&, Exchange& ex) { co_await notBuiltYet(ex); }

}  // namespace ravo::api
