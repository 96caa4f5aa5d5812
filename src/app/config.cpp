/*
 * Turns the settings record into JSON text and back, and keeps the live copy behind mutex_. load()
 * comes first: it decodes the file over the defaults, fills in values that are empty or out of
 * range and saves the result. Later changes go through update(), which touches memory only, and
 * then save(), which takes its copy through get(). save() holds saveMutex_ while get() takes
 * mutex_, so code needing both locks must keep that order.
 */
#include "app/config.hpp"

#include <boost/json/value.hpp>
#include <ctime>
#include <limits>

#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"
#include "util/json.hpp"
#include "util/log.hpp"
#include "util/token.hpp"

namespace ravo {
namespace {

namespace json = boost::json;

// Each setter leaves the field alone when the value has the wrong type; JSON null counts as
// absent.
void takeString(const json::object& object, std::string_view key, std::string& field) {
  if (const json::value* v = findMemberIgnoringCase(object, key); v && v->is_string()) {
    field = std::string(v->get_string());
  }
}

void takeBool(const json::object& object, std::string_view key, bool& field) {
  if (const json::value* v = findMemberIgnoringCase(object, key); v && v->is_bool()) {
    field = v->get_bool();
  }
}

// Only integral numbers that fit an int; 8775.5 or 1e3 are the wrong type for a port.
void takeInt(const json::object& object, std::string_view key, int& field) {
  const json::value* v = findMemberIgnoringCase(object, key);
  if (!v) return;
  constexpr auto lo = std::numeric_limits<int>::min();
  constexpr auto hi = std::numeric_limits<int>::max();
  // The range is checked before the cast: 3000000000 fits an int64 but exceeds hi, so the field
  // keeps its value instead of wrapping.
  if (v->is_int64() && v->get_int64() >= lo && v->get_int64() <= hi) {
    field = static_cast<int>(v->get_int64());
  } else if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(hi)) {
    field = static_cast<int>(v->get_uint64());
  }
}

}  // namespace

std::string encodeConfig(const Config& config) {
  std::string out = "{\n";
  // The object is assembled by hand so that key order and indent stay fixed; `last` leaves out the
  // comma and belongs on the final call only, or the output stops being JSON.
  auto add = [&out](std::string_view key, const json::value& value, bool last = false) {
    out += "  ";
    out += encodeJson(json::string(key));
    out += ": ";
    out += encodeJson(value);
    out += last ? "\n" : ",\n";
  };
  add("token", json::string(config.Token));
  add("port", config.Port);
  add("host", json::string(config.Host));
  add("autoClipToPC", config.AutoClipToPC);
  add("watchPCClip", config.WatchPCClip);
  add("notify", config.Notify);
  add("saveDir", json::string(config.SaveDir));
  add("firewallFor", json::string(config.FirewallFor));
  add("sendToDone", json::string(config.SendToDone));
  add("firstRunDone", config.FirstRunDone, true);
  out += "}";
  return out;
}

bool usablePort(int port) {
  // 65535 fails because its HTTPS neighbour would be 65536, beyond the port range.
  return port >= 1 && port <= 65534;
}

std::optional<Config> decodeConfig(std::string_view text) {
  Config config;
  const std::optional<json::value> parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::object& object = parsed->get_object();
  takeString(object, "token", config.Token);
  takeInt(object, "port", config.Port);
  takeString(object, "host", config.Host);
  takeBool(object, "autoClipToPC", config.AutoClipToPC);
  takeBool(object, "watchPCClip", config.WatchPCClip);
  takeBool(object, "notify", config.Notify);
  takeString(object, "saveDir", config.SaveDir);
  takeString(object, "firewallFor", config.FirewallFor);
  takeString(object, "sendToDone", config.SendToDone);
  takeBool(object, "firstRunDone", config.FirstRunDone);
  return config;
}

ConfigStore::ConfigStore(std::filesystem::path dataDir, std::filesystem::path downloadsDir)
    : dataDir_(std::move(dataDir)), downloadsDir_(std::move(downloadsDir)) {}

void ConfigStore::load() {
  createFolders(dataDir_);
  const WholeFile file = readWholeFile(configPath(), kLockedPatience);
  std::optional<Config> decoded;
  // A state that is neither read nor unreadable passes both branches: the defaults hold, mayWrite_
  // stays true and save() below writes a new file.
  if (file.state == WholeFile::State::read) {
    decoded = decodeConfig(file.bytes);
    if (!decoded) {
      std::error_code ec;
      const auto kept =
          keepAside(configPath(), KeepAside::move, std::time(nullptr), kKeptBadFiles, ec);
      logLine("config.json is not readable JSON; " +
              (ec ? "it could not be kept aside: " + errorText(ec)
                  : "it is kept as " + utf8FromPath(kept.filename())) +
              ". The defaults hold with a new access key: phones must pair again");
    }
  } else if (file.state == WholeFile::State::unreadable) {
    logLine("config.json cannot be read (" + errorText(file.error) +
            "): the defaults hold and the file is not written in this run");
    // This lock must end with the branch, since save() below takes saveMutex_ again and a
    // std::mutex is not recursive.
    std::lock_guard saving(saveMutex_);
    mayWrite_ = false;
  }
  Config config = decoded.value_or(Config{});

  // An empty key in a valid file is replaced too. When mayWrite_ is false the new key is not
  // stored and lasts for this run only.
  if (config.Token.empty()) config.Token = randToken(12);
  // Outside the range, the port or the HTTPS port next to it would wrap or not exist.
  if (!usablePort(config.Port)) config.Port = Config{}.Port;
  if (config.Host.empty()) config.Host = Config{}.Host;
  if (config.SaveDir.empty()) config.SaveDir = utf8FromPath(downloadsDir_ / "Ravo");

  const std::filesystem::path saveDir = pathFromUtf8(config.SaveDir);
  createFolders(saveDir / "Gelenler");
  createFolders(saveDir / "Giden");
  {
    // Released before save(), which locks mutex_ again through get().
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
  }
  save();
}

bool ConfigStore::save() {
  // The copy is taken inside the save lock, so the last save to finish writes the newest record.
  std::lock_guard saving(saveMutex_);
  if (!mayWrite_) return false;
  const std::string bytes = encodeConfig(get());
  const std::error_code ec = replaceFileDurably(configPath(), bytes, std::filesystem::perms(0600));
  // saveFailing_ still holds the previous save's result here, so a run of failures logs only its
  // first one.
  if (ec && !saveFailing_) logLine("config.json could not be written: " + errorText(ec));
  saveFailing_ = static_cast<bool>(ec);
  return !ec;
}

Config ConfigStore::get() const {
  std::lock_guard lock(mutex_);
  return config_;
}

void ConfigStore::update(const std::function<void(Config&)>& change) {
  std::lock_guard lock(mutex_);
  // Runs with mutex_ held: `change` must not call get(), field(), update() or save() on this
  // store, or the thread would deadlock.
  change(config_);
}

}  // namespace ravo
