// "/api/sendpaths": files handed over from Explorer's Send To (a second process posts their
// paths), offered to the phone where they lie.
#include <algorithm>
#include <boost/json/object.hpp>
#include <filesystem>

#include "api/handlers.hpp"
#include "api/json_body.hpp"
#include "api/off_thread.hpp"
#include "http/reply.hpp"
#include "http/type_table.hpp"
#include "platform/file_entry.hpp"
#include "platform/utf8_path.hpp"
#include "util/json.hpp"
#include "util/text.hpp"

namespace ravo::api {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kPathsLimit = 1024 * 1024;

void addRef(Context& ctx, const std::string& path, std::int64_t size) {
  auto item = std::make_shared<Item>();
  item->Kind = "file";
  item->Dir = "out";
  const auto slash = path.find_last_of("/\\");
  item->Name = slash == std::string::npos ? path : path.substr(slash + 1);
  item->Path = path;
  item->Ref = true;
  item->Size = size;
  item->Mime = http::typeByExtension(asciiLowercase(http::extensionOf(item->Name)));
  item->Src = "pc";
  ctx.store.addItem(item);
}

// Depth first, the entries of each folder in byte order of their names; links (on Windows also
// junctions) are offered as entries of their own, not followed. A folder that cannot be read
// and an entry that cannot be asked about are passed over.
int addFolder(Context& ctx, const fs::path& folder) {
  std::error_code ec;
  std::vector<fs::path> entries = folderEntries(folder, ec);
  std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().native() < b.filename().native();
  });
  int count = 0;
  for (const fs::path& entry : entries) {
    const EntryInfo info = entryInfo(entry, false, ec);
    if (ec || info.type == EntryType::missing) continue;
    if (info.type == EntryType::folder) {
      count += addFolder(ctx, entry);
    } else {
      addRef(ctx, utf8FromPath(entry), static_cast<std::int64_t>(info.size));
      ++count;
    }
  }
  return count;
}

boost::json::value countJson(int count) {
  boost::json::object o;
  o["n"] = count;
  o["ok"] = true;
  return o;
}

std::vector<std::string> pathsOf(const JsonBody& body) {
  std::vector<std::string> paths;
  if (!body.value || !body.value->is_object()) return paths;
  const boost::json::value* list = findMemberIgnoringCase(body.value->as_object(), "paths");
  if (!list || !list->is_array()) return paths;
  for (const auto& p : list->as_array())
    paths.push_back(p.is_string() ? std::string(p.as_string()) : "");
  return paths;
}

}  // namespace

Task<void> handleSendPaths(Context& ctx, Exchange& ex) {
  JsonBody body = co_await readJsonBody(ex, kPathsLimit);
  const std::vector<std::string> paths = pathsOf(body);
  int count = 0;
  for (const std::string& path : paths) {
    std::error_code ec;
    if (path.empty()) continue;
    const fs::path file = pathFromUtf8(path);
    const EntryInfo info = entryInfo(file, true, ec);
    if (ec || info.type == EntryType::missing) continue;
    if (info.type == EntryType::folder) {
      count += addFolder(ctx, file);
    } else {
      addRef(ctx, path, static_cast<std::int64_t>(info.size));
      ++count;
    }
  }
  if (count > 0) {
    Balloon balloon{
        "Ravo",
        std::to_string(count) + " dosya telefona gönderilmeye hazır. Telefonda Ravo'yu açın.",
        false};
    Desktop& desktop = ctx.desktop;
    auto call = [&desktop, balloon] { desktop.notify(balloon); };
    co_await offThread(std::move(call));
  }
  co_await http::jsonOut(ex, countJson(count));
}

}  // namespace ravo::api
