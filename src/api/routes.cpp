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

  const struct {
    const char* path;
    Route route;
    bool pcOnly;
  } protectedRoutes[] = {
      {"/api/state", handleState, false},
      {"/share", handleShareTarget, false},
      {"/api/upload", handleUpload, false},
      {"/api/text", handleText, false},
      {"/api/s", handleShortcut, false},
      {"/api/clip", handleClip, false},
      {"/api/seen", handleSeen, false},
      {"/api/delete", handleDelete, false},
      {"/api/clear", handleClear, false},
      {"/f/", handleFile, false},
      {"/api/settings", handleSettings, true},
      {"/api/open", handleOpen, true},
      {"/api/copy", handleCopy, true},
      {"/api/sendpaths", handleSendPaths, true},
      {"/api/openfolder", handleOpenFolder, true},
      {"/api/firewall", handleFirewall, true},
      {"/api/newtoken", handleNewToken, true},
  };
  for (const auto& r : protectedRoutes)
    mux.handle(r.path, guard(ctx, r.pcOnly, bind(ctx, r.route)));
  return mux;
}

}  // namespace ravo::api
