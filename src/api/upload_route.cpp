// "/api/upload": files (and a text field "t") as a multipart body, each file streamed to disk as
// it arrives. A field "relpath" right before a file part gives that file's path in a folder sent
// whole; a field "drop" names the drop that the following files belong to (without one, the
// request is the drop).
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "api/access_guard.hpp"
#include "api/byte_source.hpp"
#include "api/handlers.hpp"
#include "api/save_part.hpp"
#include "api/text_delivery.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_naming.hpp"
#include "store/subfolders.hpp"
#include "util/token.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {
namespace {

constexpr std::size_t kTextLimit = 4 * 1024 * 1024;
// Far above any folder path that folderLevels accepts, which may drop levels such as "..".
constexpr std::size_t kUploadFieldLimit = 16 * 1024;

}  // namespace

Task<void> handleUpload(Context& ctx, Exchange& ex) {
  const http::Request& req = ex.request();
  if (req.method != "POST") {
    co_await http::replyError(ex, 405, "POST");
    co_return;
  }
  std::string to = http::queryValue(req.rawQuery, "to").value_or("");
  if (to.empty()) to = isLoopback(req) ? "phone" : "pc";
  if (!knownDestination(to)) {
    co_await http::replyError(ex, 400, kUnknownDestination);
    co_return;
  }
  const http::FormBoundary form = http::formBoundary(req.headers.value("Content-Type"));
  if (!form.error.empty()) {
    co_await http::replyError(ex, 400, form.error);
    co_return;
  }

  const std::filesystem::path destination = dirFor(pathFromUtf8(ctx.config.get().SaveDir), to);

  http::MultipartReader reader(ex, form.boundary);
  boost::json::array ids;
  std::vector<std::string> names;
  std::string drop = randToken(16);
  std::string relpath;  // for the next file part only
  for (;;) {
    http::NextPart next = co_await reader.nextPart();
    if (next.kind == http::NextPart::Kind::end) break;
    if (next.kind == http::NextPart::Kind::error) {
      co_await http::replyError(ex, 400, "yükleme yarıda kesildi: " + next.error);
      co_return;
    }
    PartSource body(reader);
    if (!next.info.fileName.empty()) {
      const DropFolders::Choice folders = ctx.drops.choose(destination, drop, relpath);
      relpath.clear();
      if (folders.status != 0) {
        co_await http::replyError(ex, folders.status, folders.error);
        co_return;
      }
      SavedPart saved = co_await savePart(ctx, body, next.info.fileName, next.info.contentType, to,
                                          "app", folders.rel);
      if (!saved.item) {
        removeEmptyFolders(destination / pathFromUtf8(folders.rel), folders.rel);
        co_await http::replyError(ex, 500, "kaydedilemedi: " + saved.error);
        co_return;
      }
      ids.emplace_back(saved.item->ID);
      names.push_back(saved.item->Name);
    } else if (next.info.disposition == "form-data" && next.info.formName == "t") {
      // Beyond 4 MiB the text is cut there; a text cut by a broken body is not delivered.
      ReadUpTo text = co_await readUpTo(body, kTextLimit);
      if (!text.error.empty()) {
        co_await http::replyError(ex, 400, "yükleme yarıda kesildi: " + text.error);
        co_return;
      }
      if (!isBlank(text.bytes)) co_await receiveText(ctx, text.bytes, to, "app");
    } else if (next.info.disposition == "form-data" &&
               (next.info.formName == "relpath" || next.info.formName == "drop")) {
      ReadUpTo field = co_await readUpTo(body, kUploadFieldLimit + 1);
      if (!field.error.empty()) {
        co_await http::replyError(ex, 400, "yükleme yarıda kesildi: " + field.error);
        co_return;
      }
      const bool isDrop = next.info.formName == "drop";
      if (field.bytes.size() > kUploadFieldLimit ||
          (isDrop && !DropFolders::validToken(field.bytes))) {
        co_await http::replyError(ex, 400, "geçersiz " + next.info.formName);
        co_return;
      }
      (isDrop ? drop : relpath) = std::move(field.bytes);
    }
  }
  if (to == "pc") co_await notifyFiles(ctx, names);
  boost::json::object reply;
  reply["ids"] = ids.empty() ? boost::json::value(nullptr) : boost::json::value(std::move(ids));
  reply["ok"] = true;
  co_await http::jsonOut(ex, reply);
}

}  // namespace ravo::api
