#pragma once
// The unfinished resumable uploads: each one's partial file in its destination folder
// (".ravo-upload-<id>", hidden on Windows) and a small record in the data folder ("uploads/")
// holding its length, its durable offset, its metadata and when it expires (tus_record.hpp).
// The record's state is rewritten durably in place after each checkpoint, so a restart (or a
// crash) finds every upload at the last offset it confirmed to its client.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util/digest.hpp"

namespace ravo::api {

inline constexpr std::string_view kUploadPrefix = ".ravo-upload-";

struct TusUpload {
  std::string id;
  std::int64_t length = 0;
  std::int64_t offset = 0;  // durable: on disk and in the record
  std::string name;         // from the metadata: "filename", "filetype", "to", "relpath", "drop"
  std::string type;
  std::string to;
  std::string relpath;
  std::string drop;              // the upload's own id when the metadata names no drop
  std::string rel;               // the folders chosen for relpath (DropFolders::choose)
  std::filesystem::path folder;  // the destination folder that holds the partial file
  std::int64_t expiresMs = 0;    // a lifetime after the creation or the last PATCH
  std::string itemId;            // set once complete; the address then answers HEAD until expiry

  std::filesystem::path partialPath() const { return folder / (std::string(kUploadPrefix) + id); }
};

class TusUploads {
 public:
  static constexpr std::size_t kMaxUnfinished = 64;
  // How long an upload lives after its creation or its last PATCH.
  static constexpr std::chrono::seconds kLifetime = std::chrono::hours(24);

  explicit TusUploads(std::filesystem::path dataDir, std::chrono::seconds lifetime = kLifetime);

  // At start: reads the records, cuts each partial file back to its recorded offset and removes
  // the expired uploads with their files.
  void load();

  // A new upload with an empty partial file; nullopt with `error` set ("too many", or the file
  // or record could not be made).
  enum class CreateError { None, TooMany, Io };
  std::optional<TusUpload> create(TusUpload upload, CreateError& error);

  std::optional<TusUpload> find(const std::string& id);

  // Takes the upload for one PATCH: false while another PATCH holds it. release() gives it back.
  bool claim(const std::string& id);
  void release(const std::string& id);

  // Records a new durable offset (and a new expiry); the digest of the bytes so far goes with
  // it while the process lives.
  bool advance(const std::string& id, std::int64_t offset, const Digest& digest);
  // The digest kept for the bytes up to the recorded offset; nullopt after a restart.
  std::optional<Digest> digest(const std::string& id);

  bool complete(const std::string& id, const std::string& itemId);
  // Removes the upload, its record and its partial file.
  void remove(const std::string& id);

  // The uploads not complete yet.
  std::vector<TusUpload> unfinished();

  // Bytes still owed to the unfinished uploads (length - offset summed).
  std::int64_t owed();

 private:
  struct Entry {
    TusUpload upload;
    bool busy = false;
    std::optional<Digest> digest;
    std::uint64_t sequence = 0;  // of the record's newest state slot
  };
  // Writes the whole record, its state under number `sequence`.
  bool createRecord(const TusUpload& upload, std::uint64_t sequence);
  // Writes `next` into the record's older state slot and flushes it; then it is the entry's.
  bool writeState(Entry& entry, TusUpload next);
  void dropExpired(std::int64_t nowMs);  // under mutex_
  std::filesystem::path recordPath(const std::string& id) const;
  std::int64_t expiryFrom(std::int64_t nowMs) const;

  std::filesystem::path dir_;
  std::chrono::seconds lifetime_;
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace ravo::api
