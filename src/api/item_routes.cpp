// The actions the page performs on history items: seen, delete, clear, and (PC only) open and
// copy to the clipboard.
#include <boost/json/object.hpp>

#include "api/handlers.hpp"
#include "api/json_body.hpp"
#include "api/off_thread.hpp"
#include "http/reply.hpp"
#include "util/json.hpp"

namespace ravo::api {
namespace {

// These bodies carry just an id, a direction or a flag, so a small cap is enough.
constexpr std::size_t kIdBodyLimit = 64 * 1024;

// One shape serves all the item actions; each handler reads the members it needs and ignores the
// others.
struct IdRequest {
  std::string id;
  std::string dir;
  bool folder = false;
};

// A missing or malformed body acts on nothing; a member of the wrong type is left empty.
IdRequest idRequestOf(const JsonBody& body) {
  IdRequest out;
  if (!body.value || !body.value->is_object()) return out;
  const auto& object = body.value->as_object();
  // Member names match in any case, so "ID" works like "id"; the type check comes before the
  // conversion.
  if (auto* v = findMemberIgnoringCase(object, "id"); v && v->is_string()) out.id = v->as_string();
  if (auto* v = findMemberIgnoringCase(object, "dir"); v && v->is_string())
    out.dir = v->as_string();
  if (auto* v = findMemberIgnoringCase(object, "folder"); v && v->is_bool())
    out.folder = v->as_bool();
  return out;
}

// The parse error is dropped here: a handler sees an unreadable body as a request with empty
// members.
Task<IdRequest> readID(Exchange& ex) {
  JsonBody body = co_await readJsonBody(ex, kIdBodyLimit);
  co_return idRequestOf(body);
}

Task<void> replyOk(Exchange& ex) {
  co_await http::jsonOut(ex, okJson());
}

}  // namespace

Task<void> handleSeen(Context& ctx, Exchange& ex) {
  const IdRequest req = co_await readID(ex);
  // The search and the change happen inside one locked call, and nothing is awaited while the lock
  // is held.
  ctx.store.withLock([&](HistoryStore::Locked& locked) {
    for (auto& item : locked.items()) {
      // An item already seen is passed over, so repeating the request reports no further change to
      // the store.
      if (item->ID == req.id && !item->Seen) {
        item->Seen = true;
        locked.changed();
      }
    }
  });
  co_await replyOk(ex);
}

Task<void> handleDelete(Context& ctx, Exchange& ex) {
  const IdRequest req = co_await readID(ex);
  ctx.store.deleteItem(req.id);
  co_await replyOk(ex);
}

Task<void> handleClear(Context& ctx, Exchange& ex) {
  const IdRequest req = co_await readID(ex);
  ctx.store.clearItems(req.dir);
  co_await replyOk(ex);
}

Task<void> handleOpen(Context& ctx, Exchange& ex) {
  const IdRequest req = co_await readID(ex);
  // The shared pointer keeps the item usable across the awaits below, even if the history drops it
  // meanwhile.
  std::shared_ptr<const Item> item = ctx.store.findItem(req.id);
  if (!item || item->Kind != "file") {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  Desktop& desktop = ctx.desktop;
  // The job gets its own copies of the path and the flag, so it does not depend on this
  // coroutine's locals.
  const std::string path = item->Path;
  const bool folder = req.folder;
  auto call = [&desktop, path, folder] {
    // With `folder` set the file is shown in Explorer; otherwise the shell opens it with its
    // "open" verb.
    if (folder) {
      desktop.revealInExplorer(path);
    } else {
      desktop.shellExec("open", path, "", kShowNormal);
    }
  };
  // The desktop call can take a while, so it runs elsewhere and this coroutine resumes when it has
  // ended.
  co_await offThread(std::move(call));
  co_await replyOk(ex);
}

Task<void> handleCopy(Context& ctx, Exchange& ex) {
  const IdRequest req = co_await readID(ex);
  std::shared_ptr<const Item> item = ctx.store.findItem(req.id);
  if (!item) {
    co_await http::replyError(ex, 404, "404 page not found");
    co_return;
  }
  Desktop& desktop = ctx.desktop;
  const bool isText = item->Kind == "text";
  const std::string text = item->Text;
  const std::string path = item->Path;
  auto call = [&desktop, isText, text, path] {
    // Anything but text goes on the clipboard as a list holding one file path.
    if (!isText) return desktop.setClipboardFiles({path});
    // The watcher must not offer the copied text back to the phone.
    desktop.ignoreNextClip(text);
    return desktop.setClipboardText(text);
  };
  // The job's result is an error text, empty on success, and it is sent to the page as it stands.
  std::string error = co_await offThread(std::move(call));
  if (!error.empty()) {
    co_await http::replyError(ex, 500, error);
    co_return;
  }
  co_await replyOk(ex);
}

}  // namespace ravo::api
