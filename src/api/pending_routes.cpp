// Routes whose handlers are still being built. Each answers 501 behind the access check, so the
// access rules of every route already hold; an entry leaves this file when its handler lands.
#include "api/handlers.hpp"
#include "http/reply.hpp"

namespace ravo::api {
namespace {

Task<void> notBuiltYet(Exchange& ex) { co_await http::replyError(ex, 501, "henüz hazır değil"); }

}  // namespace

Task<void> handleManifest(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleMobileConfig(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleCACert(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleShareTarget(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleUpload(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleText(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleShortcut(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleClip(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleSeen(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleDelete(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleClear(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleFile(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleSettings(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleOpen(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleCopy(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleSendPaths(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleOpenFolder(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleFirewall(Context&, Exchange& ex) { co_await notBuiltYet(ex); }
Task<void> handleNewToken(Context&, Exchange& ex) { co_await notBuiltYet(ex); }

}  // namespace ravo::api
