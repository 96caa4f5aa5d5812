#pragma once
// The persisted settings ("config.json" in the data folder) and the lock that guards the fields
// that change while the program runs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ravo {

struct Config {
  std::string Token;
  int Port = 8775;
  std::string Host = "ravo";
  bool AutoClipToPC = true;
  bool WatchPCClip = true;
  bool Notify = true;
  std::string SaveDir;
  std::string FirewallFor;
  std::string SendToDone;
  bool FirstRunDone = false;
};

// The file's exact bytes for a record: ten keys in field order, two-space indent, no final newline.
std::string encodeConfig(const Config& config);

// Decodes `text` over the defaults: case-insensitive keys, unknown keys ignored, a wrong-typed
// value leaves only that field at its default. Nullopt when `text` is not a JSON object.
std::optional<Config> decodeConfig(std::string_view text);

// The ports the program can listen on: the port and the next one (HTTPS) must both exist.
bool usablePort(int port);

class ConfigStore {
 public:
  // Where "config.json" lives and how the empty SaveDir is completed.
  ConfigStore(std::filesystem::path dataDir, std::filesystem::path downloadsDir);

  static constexpr std::chrono::seconds kLockedPatience{2};
  static constexpr int kKeptBadFiles = 3;

  // Reads the file, completes empty or unusable values, creates the save folders and writes the
  // file back. A file that is not a JSON object is kept aside ("config.json.bad-<time>") and the
  // defaults with a new key hold; a file that cannot be read within kLockedPatience leaves the
  // defaults in memory and is never written in this run.
  void load();

  // Writes the current record through a temporary file and a rename (mode 0600). Returns false
  // when the new file could not be written (logged once until a save succeeds again); the
  // previous file is then untouched.
  bool save();

  // A consistent copy of the record.
  Config get() const;
  // A copy of one field, for the paths of every request that need no more.
  template <class T>
  T field(T Config::*member) const {
    std::lock_guard lock(mutex_);
    return config_.*member;
  }

  // Changes fields under the lock; the caller saves afterwards.
  void update(const std::function<void(Config&)>& change);

  const std::filesystem::path& dataDir() const { return dataDir_; }
  std::filesystem::path configPath() const { return dataDir_ / "config.json"; }

 private:
  std::filesystem::path dataDir_;
  std::filesystem::path downloadsDir_;
  mutable std::mutex mutex_;  // guards config_
  std::mutex saveMutex_;      // keeps two saves from writing at once; guards the two below
  bool mayWrite_ = true;      // false when the file could not be read at start
  bool saveFailing_ = false;
  Config config_;
};

}  // namespace ravo
