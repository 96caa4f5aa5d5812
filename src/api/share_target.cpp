// "/share": the web app's share target. Files, a text, a link and a title arrive as a multipart
// form; the browser is sent back to the page with the count of things received.
#include <filesystem>

#include "api/byte_source.hpp"
#include "api/handlers.hpp"
#include "api/save_part.hpp"
#include "api/share_target.hpp"
#include "api/text_delivery.hpp"
#include "http/reply.hpp"
#include "platform/file_entry.hpp"
#include "platform/utf8_path.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {
namespace {

constexpr std::size_t kSharedFieldLimit = 8 * 1024 * 1024;

Task<void> redirectToPage(Exchange& ex, const std::string& location) {
  auto& h = ex.responseHeaders();
  h.set("Location", location);
  if (ex.request().method == "POST") {
    co_await http::reply(ex, 303, "");
    co_return;
  }
  // Older clients show the body of a redirect; the key's alphabet needs no escaping.
  h.set("Content-Type", "text/html; charset=utf-8");
  const std::string body = ex.request().method == "GET"
                               ? "<a href=\"" + location + "\">See Other</a>.\n"
                               : std::string();
  co_await http::reply(ex, 303, body);
}

}  // namespace

std::string composeSharedText(std::string_view text, std::string_view url, std::string_view title,
                              bool keptFiles) {
  std::string t(trimSpace(text));
  if (!url.empty() && t.find(url) == std::string::npos)
    t = std::string(trimSpace(t + "\n" + std::string(url)));
  if (t.empty() && !keptFiles) t = trimSpace(title);
  return t;
}

Task<void> handleShareTarget(Context& ctx, Exchange& ex) {
  if (ex.request().method != "POST") {
    co_await redirectToPage(ex, "/?k=" + ctx.config.get().Token);
    co_return;
  }
  const http::FormBoundary form = http::formBoundary(ex.request().headers.value("Content-Type"));
  if (!form.error.empty()) {
    co_await http::replyError(ex, 400, form.error);
    co_return;
  }
  http::MultipartReader reader(ex, form.boundary);
  std::string text, url, title;
  std::vector<std::string> names;
  for (;;) {
    http::NextPart next = co_await reader.nextPart();
    if (next.kind == http::NextPart::Kind::end) break;
    if (next.kind == http::NextPart::Kind::error) {
      co_await http::replyError(ex, 400, "aktarım yarıda kesildi: " + next.error);
      co_return;
    }
    PartSource body(reader);
    if (!next.info.fileName.empty()) {
      SavedPart saved =
          co_await savePart(ctx, body, next.info.fileName, next.info.contentType, "pc", "share");
      if (!saved.item) {
        co_await http::replyError(ex, 500, "kaydedilemedi: " + saved.error);
        co_return;
      }
      if (saved.item->Size == 0) {  // browsers send an empty file field when nothing was shared
        ctx.store.deleteItem(saved.item->ID);
        removeFile(pathFromUtf8(saved.item->Path));
        continue;
      }
      names.push_back(saved.item->Name);
      continue;
    }
    // A broken body shows at the next part; the field's value is not used before that.
    ReadUpTo field = co_await readUpTo(body, kSharedFieldLimit);
    if (next.info.disposition != "form-data") continue;
    if (next.info.formName == "text") text = std::move(field.bytes);
    if (next.info.formName == "url") url = std::move(field.bytes);
    if (next.info.formName == "title") title = std::move(field.bytes);
  }
  const std::string t = composeSharedText(text, url, title, !names.empty());
  if (!t.empty()) co_await receiveText(ctx, t, "pc", "share");
  co_await notifyFiles(ctx, names);
  const std::size_t sent = names.size() + (t.empty() ? 0 : 1);
  co_await redirectToPage(ex, "/?k=" + ctx.config.get().Token + "&sent=" + std::to_string(sent));
}

}  // namespace ravo::api
