#include "api/routes.hpp"

#include "api/access_guard.hpp"
#include "api/handlers.hpp"

namespace ravo::api {
namespace {

using Route = Task<void> (*)(Context&, Exchange&);

http::Handler bind(Context& ctx, Route route) {
  return [&ctx, route](Exchange& ex) { return route(ctx, ex); };
}

}  // namespace

http::Router newMux(Context& ctx) {
  http::Router mux;
  mux.handle("/", bind(ctx, handleIndex));
  for (std::string_view file :
       {"qr.js", "icon.png", "icon-192.png", "icon-512.png", "favicon.ico"}) {
    mux.handle("/" + std::string(file),
               [&ctx, file](Exchange& ex) { return handleStatic(ctx, ex, file); });
  }
  mux.handle("/manifest.json", bind(ctx, handleManifest));
  mux.handle("/ravo.mobileconfig", bind(ctx, handleMobileConfig));
  mux.handle("/ravo.crt", bind(ctx, handleCACert));
  mux.handle("/sw.js", bind(ctx, handleServiceWorker));
  mux.handle("/api/ping", bind(ctx, handlePing));

  using enum RouteKind;
  const struct {
    const char* path;
    Route route;
    RouteRules rules;
  } protectedRoutes[] = {
      // The Shortcuts app and the system share sheet send neither "Origin" nor
      // "Sec-Fetch-Site" reliably, so their routes are not checked for another page.
      {"/api/state", handleState, {}},
      {"/share", handleShareTarget, {}},
      {"/api/upload", handleUpload, {.kind = Change}},
      {"/api/tus/", handleTus, {.kind = Change}},
      {"/api/text", handleText, {.kind = Change}},
      {"/api/s", handleShortcut, {}},
      {"/api/clip", handleClip, {}},
      {"/api/seen", handleSeen, {.kind = Action}},
      {"/api/delete", handleDelete, {.kind = Action}},
      {"/api/clear", handleClear, {.kind = Action}},
      {"/f/", handleFile, {}},
      {"/api/settings", handleSettings, {.pcOnly = true, .kind = Change}},
      {"/api/open", handleOpen, {.pcOnly = true, .kind = Action}},
      {"/api/copy", handleCopy, {.pcOnly = true, .kind = Action}},
      {"/api/sendpaths", handleSendPaths, {.pcOnly = true, .kind = Action}},
      {"/api/openfolder", handleOpenFolder, {.pcOnly = true, .kind = Action}},
      {"/api/firewall", handleFirewall, {.pcOnly = true, .kind = Action}},
      {"/api/newtoken", handleNewToken, {.pcOnly = true, .kind = Change}},
      {"/api/once", handleOnceCode, {.pcOnly = true, .kind = Action}},
      {"/api/quit", handleQuit, {.pcOnly = true, .kind = Action}},
  };
  for (const auto& r : protectedRoutes) mux.handle(r.path, guard(ctx, r.rules, bind(ctx, r.route)));
  return mux;
}

}  // namespace ravo::api
