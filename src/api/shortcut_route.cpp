// "/api/s": the send address of the phone's Shortcuts app. One request may carry files, texts
// and links in any of four forms (multipart, JSON, URL-encoded, raw bytes); everything goes to
// the PC.
#include <boost/json/object.hpp>

#include "api/byte_source.hpp"
#include "api/handlers.hpp"
#include "api/held_back_files.hpp"
#include "api/json_body.hpp"
#include "api/save_part.hpp"
#include "api/shortcut_rules.hpp"
#include "api/text_delivery.hpp"
#include "http/media_type.hpp"
#include "http/reply.hpp"
#include "http/url.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {
namespace {

// Caps both a single multipart field and a whole JSON body.
constexpr std::size_t kShortcutFieldLimit = 8 * 1024 * 1024;
constexpr std::size_t kHeldBackLimit = 1024 * 1024;
constexpr std::size_t kFormLimit = 10 * 1024 * 1024;

// What one request has produced so far.
class ShortcutDelivery {
 public:
  ShortcutDelivery(Context& ctx) : ctx_(ctx) {}

  // Streams a file larger than 1 MiB to disk at once and holds back a smaller one. With
  // `strictHead`, a failure while reading its beginning is an error; otherwise what was read
  // counts (a broken multipart body shows at the next part).
  Task<std::string> addFile(ByteSource& source, const std::string& name, std::string_view ctype,
                            bool strictHead) {
    // Asking for one byte past the limit tells the two cases apart: a file of exactly 1,048,576
    // bytes comes back whole and is held back, while 1,048,577 bytes read means there may be more
    // in the source.
    ReadUpTo head = co_await readUpTo(source, kHeldBackLimit + 1);
    if (strictHead && !head.error.empty()) co_return head.error;
    const std::string type = fileType(head.bytes, name, ctype);
    if (head.bytes.size() > kHeldBackLimit) {
      // The head has already left the source, so it is replayed first and the unread rest follows;
      // `head` has to stay alive until savePart is done.
      MemorySource first(head.bytes);
      ChainSource whole(first, source);
      SavedPart saved = co_await savePart(ctx_, whole, name, type, "pc", "shortcut");
      if (!saved.item) co_return saved.error;
      stored_.push_back(saved.item->Name);
      sent_ = true;
      co_return std::string();
    }
    // Held back because the form text that decides between text and file may arrive in a later
    // part.
    co_return heldBack_.add(name, type, std::move(head.bytes));
  }

  // Call it only once the request's fields are all read, since both the blank check and asText
  // depend on formText_. The first failure ends the loop; files before it have already been
  // delivered.
  Task<std::string> flushPending() {
    for (const HeldBackFiles::File& file : heldBack_.files()) {
      std::string error;
      const std::string head = heldBack_.bytesOf(file, error);
      if (!error.empty()) co_return error;
      // An empty file with no form text counts as nothing sent: sent_ stays as it was, so a
      // request holding only that ends in the 400 answer.
      if (isBlank(head) && isBlank(formText_)) continue;
      if (std::optional<std::string> text = asText(head, file.name, file.ctype, formText_)) {
        co_await receiveText(ctx_, *text, "pc", "shortcut");
      } else {
        MemorySource bytes(head);
        SavedPart saved = co_await savePart(ctx_, bytes, file.name, file.ctype, "pc", "shortcut");
        if (!saved.item) co_return saved.error;
        // Only stored files are listed for notifyFiles; receiveText announces texts itself.
        stored_.push_back(saved.item->Name);
      }
      sent_ = true;
    }
    // Emptied so that another flush cannot deliver the same files twice.
    heldBack_.files().clear();
    co_return std::string();
  }

  Task<void> deliverText(std::string_view text) {
    co_await receiveText(ctx_, text, "pc", "shortcut");
    sent_ = true;
  }

  std::string formText_;
  bool sent_ = false;
  std::vector<std::string> stored_;

 private:
  Context& ctx_;
  HeldBackFiles heldBack_;
};

// The three fixed answers go out as they stand: no line feed, no nosniff field.
Task<void> answer(Exchange& ex, int status, std::string_view text) {
  ex.responseHeaders().set("Content-Type", "text/plain; charset=utf-8");
  co_await http::reply(ex, status, text);
}

// Returns the error answer's text and status, or status 0 when the form was read.
struct FormOutcome {
  int status = 0;
  std::string error;
};

Task<FormOutcome> multipartForm(Exchange& ex, ShortcutDelivery& d, std::string boundary) {
  http::MultipartReader reader(ex, std::move(boundary));
  for (;;) {
    http::NextPart next = co_await reader.nextPart();
    if (next.kind == http::NextPart::Kind::end) break;
    // Leaves before flushPending, so held-back files are not delivered from a broken form.
    if (next.kind == http::NextPart::Kind::error) co_return FormOutcome{400, next.error};
    PartSource body(reader);
    if (!next.info.fileName.empty()) {
      std::string error =
          co_await d.addFile(body, next.info.fileName, next.info.contentType, false);
      if (!error.empty()) co_return FormOutcome{500, error};
      continue;
    }
    ReadUpTo field = co_await readUpTo(body, kShortcutFieldLimit);
    // A form-data field "t" replaces whatever was kept; another field counts only while nothing is
    // kept. With a=x, t=y, b=z the text goes x, then y, and stays y.
    if ((next.info.disposition == "form-data" && next.info.formName == "t") ||
        d.formText_.empty()) {
      d.formText_ = std::move(field.bytes);
    }
  }
  std::string error = co_await d.flushPending();
  if (!error.empty()) co_return FormOutcome{500, error};
  // Sent on its own only when no file or text went out, so a link that already stood in for an
  // empty file is not delivered a second time.
  if (!d.sent_ && !isBlank(d.formText_)) co_await d.deliverText(d.formText_);
  co_return FormOutcome{};
}

// Reports no error of its own: a body that is unreadable or not an object leaves sent_ false,
// which handleShortcut answers with 400.
Task<void> jsonForm(Exchange& ex, ShortcutDelivery& d) {
  JsonBody body = co_await readJsonBody(ex, kShortcutFieldLimit);
  if (!body.value || !body.value->is_object()) co_return;
  const auto& object = body.value->as_object();
  // The order is the priority, and empty or non-string values are passed over: {"t": "", "text":
  // "a", "metin": "b"} delivers "a" alone.
  for (std::string_view key : {"t", "text", "metin"}) {
    auto it = object.find(key);
    if (it == object.end() || !it->value().is_string() || it->value().as_string().empty()) continue;
    co_await d.deliverText(std::string(it->value().as_string()));
    co_return;
  }
}

Task<void> urlEncodedForm(Exchange& ex, ShortcutDelivery& d) {
  http::LimitedBody body = co_await http::readBodyUpTo(ex, kFormLimit);
  // A form beyond 10 MiB is dropped whole, so a cut-off text is never delivered.
  if (body.error || body.truncated) co_return;
  std::string t = http::queryValue(body.bytes, "t").value_or("");
  if (!t.empty()) co_await d.deliverText(t);
}

Task<FormOutcome> rawForm(Exchange& ex, ShortcutDelivery& d, const std::string& mediaType) {
  std::string name(ex.request().headers.value("X-Filename"));
  if (name.empty()) {
    const http::MediaType disposition =
        http::parseMediaType(ex.request().headers.value("Content-Disposition"));
    // Consulted only when X-Filename is absent or empty; without either the name stays empty and
    // the type rests on the media type or the content.
    if (!disposition.type.empty() && disposition.paramsValid) {
      if (auto it = disposition.params.find("filename"); it != disposition.params.end())
        name = it->second;
    }
  }
  BodySource body(ex);
  // The body is the only part, so no later part would reveal a broken read; hence the strict head.
  std::string error = co_await d.addFile(body, name, mediaType, true);
  // formText_ is empty here, so a small UTF-8 text/plain body becomes a text and an empty body
  // delivers nothing.
  if (error.empty()) error = co_await d.flushPending();
  if (!error.empty()) co_return FormOutcome{500, error};
  co_return FormOutcome{};
}

}  // namespace

Task<void> handleShortcut(Context& ctx, Exchange& ex) {
  if (ex.request().method != "POST") {
    co_await answer(ex, 200, "Ravo kısayol adresi çalışıyor ✓");
    co_return;
  }
  const http::MediaType media = http::parseMediaType(ex.request().headers.value("Content-Type"));
  ShortcutDelivery d(ctx);
  FormOutcome outcome;
  if (media.type.starts_with("multipart/")) {
    auto it = media.params.find("boundary");
    std::string boundary = it == media.params.end() ? std::string() : it->second;
    outcome = co_await multipartForm(ex, d, std::move(boundary));
  } else if (media.type == "application/json") {
    co_await jsonForm(ex, d);
  } else if (media.type == "application/x-www-form-urlencoded") {
    co_await urlEncodedForm(ex, d);
  } else {
    // Also taken when Content-Type is missing: the body is then treated as one file.
    outcome = co_await rawForm(ex, d, media.type);
  }
  if (outcome.status != 0) {
    co_await http::replyError(ex, outcome.status, outcome.error);
    co_return;
  }
  // Reached only without an error outcome, and before the reply is written.
  co_await notifyFiles(ctx, d.stored_);
  if (d.sent_) {
    co_await answer(ex, 200, "PC'ye gönderildi ✓");
  } else {
    co_await answer(ex, 400, "Gönderilecek bir şey bulunamadı");
  }
}

}  // namespace ravo::api
