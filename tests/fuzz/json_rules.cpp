// The JSON the program reads, each through its own decoder and rules: "config.json", the history
// file "items.json", and the bodies of the text, settings and hand-over routes. Every decoder
// takes any bytes without failing; what it keeps survives its own encoding unchanged, and every
// name and text that reaches the history is valid UTF-8.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fstream>

#include "api/context.hpp"
#include "api/handlers.hpp"
#include "api/json_body.hpp"
#include "app/config.hpp"
#include "app/single_instance.hpp"
#include "desktop/fake/fake_desktop.hpp"
#include "fuzz/fuzz_input.hpp"
#include "store/item.hpp"
#include "support/fake_exchange.hpp"
#include "util/json.hpp"
#include "util/log.hpp"
#include "util/utf8_text.hpp"

using namespace ravo;
namespace json = boost::json;

namespace {

// A data folder of its own, on a memory file system where there is one (saves are durable).
const std::filesystem::path& scratch() {
  static const std::filesystem::path made = [] {
    openLogFile("/dev/null");
    const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
    std::string pattern = (base / "ravo-fuzz-json-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  return made;
}

void checkConfig(std::string_view text) {
  const std::optional<Config> decoded = decodeConfig(text);
  if (!decoded) return;
  const std::string once = encodeConfig(*decoded);
  const std::optional<Config> again = decodeConfig(once);
  fuzz::check(again && encodeConfig(*again) == once, "configuration survives a save", once);
}

void checkHistory(const HistoryStore& store) {
  for (const Item& item : store.snapshot().items) {
    fuzz::check(isValidUtf8(item.Name), "history name is UTF-8", item.Name);
    fuzz::check(isValidUtf8(item.Text), "history text is UTF-8", item.Text);
  }
}

void checkItems(std::string_view text, const std::filesystem::path& data) {
  if (const auto parsed = parseJson(text); parsed && parsed->is_array()) {
    for (const json::value& element : parsed->as_array()) {
      const std::optional<Item> item = itemFromDiskJson(element);
      if (!item) continue;
      const std::string once = encodeJson(itemDiskJson(*item));
      const std::optional<Item> again = itemFromDiskJson(*parseJson(once));
      fuzz::check(again && encodeJson(itemDiskJson(*again)) == once, "item survives a save", once);
    }
  }
  std::ofstream(data / "items.json", std::ios::binary | std::ios::trunc)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
  HistoryStore store(data, nullptr);
  store.loadItems();
  checkHistory(store);
}

// The text and settings routes on the bytes as a request body.
void checkRoutes(std::string_view text, const std::filesystem::path& data) {
  ConfigStore config(data, data / "downloads");
  config.update([&](Config& c) { c.SaveDir = (data / "save").string(); });
  HistoryStore store(data, nullptr);
  FakeDesktop desktop;
  api::Context ctx{
      config, store, desktop, "pc", "/usr/bin/ravo", [] { return std::vector<net::IfIP>{}; }, {}};
  for (auto handler : {&api::handleText, &api::handleSettings}) {
    test::FakeExchange ex(test::makeRequest("POST", "/api/x", "10.213.7.2"), {std::string(text)});
    ex.run([&](http::Exchange& e) { return handler(ctx, e); });
    fuzz::check(ex.status() == 200 || ex.status() == 400, "answered 200 or 400",
                std::to_string(ex.status()));
  }
  checkHistory(store);
  // A setting is on only when the body said true; no other value switches it.
  const api::JsonBody body = api::firstJsonValue(text);
  const json::object* members = body.value ? body.value->if_object() : nullptr;
  const auto said = [&](std::string_view key, bool before) {
    if (!members || !members->contains(key)) return before;
    const json::value& v = members->at(key);
    return v.is_bool() && v.as_bool();
  };
  const Config now = config.get();
  fuzz::check(now.AutoClipToPC == said("autoClipToPC", true) &&
                  now.WatchPCClip == said("watchPCClip", true) &&
                  now.Notify == said("notify", true),
              "settings follow the body");
}

// The second start's hand-over: every path it sends reaches the running instance as sent, made
// absolute against the sender's folder.
void checkHandOver(std::string_view text) {
  std::vector<std::string> paths;
  fuzz::FuzzInput lines(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  while (!lines.empty() && paths.size() < 8) {
    const std::string_view line = lines.line();
    if (isValidUtf8(line)) paths.emplace_back(line);
  }
  const api::JsonBody body = api::firstJsonValue(sendPathsBody(paths, "/home/user"));
  fuzz::check(body.value && body.value->is_object(), "hand-over body parses", body.error);
  const json::value* list = findMemberIgnoringCase(body.value->as_object(), "paths");
  fuzz::check(list && list->is_array() && list->as_array().size() == paths.size(),
              "every path is handed over");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const json::value& got = list->as_array()[i];
    const std::filesystem::path given(paths[i]);
    const std::string want =
        given.is_absolute() || paths[i].empty() ? paths[i] : ("/home/user" / given).string();
    fuzz::check(got.is_string() && got.as_string() == want, "path handed over as sent", want);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path folder = scratch() / "data";
  std::filesystem::create_directories(folder);
  checkConfig(text);
  checkItems(text, folder);
  checkRoutes(text, folder);
  checkHandOver(text);
  std::filesystem::remove_all(folder);
  return 0;
}
