// "/f/<id>[/name]": the file of a history item, for viewing in place or for download.
#include <boost/asio/this_coro.hpp>

#include "api/content_disposition.hpp"
#include "api/handlers.hpp"
#include "api/served_digest.hpp"
#include "http/file_serving.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"

namespace ravo::api {

Task<void> handleFile(Context& ctx, Exchange& ex) {
  auto& h = ex.responseHeaders();
  // The files come from the phone and are served on the program's own origin: nothing in them
  // may run as a page of it.
  h.set("X-Content-Type-Options", "nosniff");
  h.set("Content-Security-Policy", "sandbox");

  std::string_view rest = ex.request().path;
  if (rest.starts_with("/f/")) rest.remove_prefix(3);
  const std::string id(rest.substr(0, rest.find('/')));
  std::shared_ptr<const Item> item = id.empty() ? nullptr : ctx.store.findItem(id);
  if (!item || item->Kind != "file") {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  ReadOnlyFile file;
  FileStatus status;
  bool opened = !file.open(pathFromUtf8(item->Path));
  std::error_code statusError;
  if (opened) statusError = file.status(status);
  if (!opened || (!statusError && status.isDirectory)) {
    co_await http::replyError(ex, 404,
                              "Dosya PC'de bulunamadı (taşınmış ya da silinmiş olabilir).");
    co_return;
  }
  if (statusError) {
    co_await http::replyError(ex, 500, "dosya okunamadı: " + errorText(statusError));
    co_return;
  }

  h.set("Cache-Control", "private, max-age=3600");
  const std::string type = item->Mime.empty() ? http::servedType(file, item->Name) : item->Mime;
  const bool download = http::queryValue(ex.request().rawQuery, "dl") == "1";
  // A file of a folder is saved under its own name, without the folders.
  const std::string_view name =
      std::string_view(item->Name).substr(item->Rel.empty() ? 0 : item->Rel.size() + 1);
  h.set("Content-Disposition", contentDisposition(download || isActiveContent(type), name));
  if (!item->Mime.empty()) h.set("Content-Type", item->Mime);
  if (!wantsServedDigest(ctx, *item, status)) {
    co_await http::serveFile(ex, file, status, type);
    co_return;
  }
  ServedDigest digest(status.size);
  ex.observeFileBody(&digest);
  co_await http::serveFile(ex, file, status, type);
  ex.observeFileBody(nullptr);
  // A client that closes the connection as soon as it has the last byte cancels this handler;
  // the digest of a file served whole is still taken.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  co_await recordServedDigest(ctx, *item, status, file, ex, digest);
}

}  // namespace ravo::api
