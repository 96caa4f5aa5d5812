#pragma once
// One history entry and its two JSON forms: what clients see and what "items.json" stores.
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace ravo {

struct Item {
  std::string ID;
  std::string Kind;  // "file" or "text"
  std::string Dir;   // "in": arrived at the PC; "out": offered to the phone
  std::string Name;  // a file's stored path below its destination folder, "/" between levels
  std::string Rel;   // the folders of Name ("Tatil/gün 1"); "" for a file stored directly there
  std::string Path;  // never sent to clients
  bool Ref = false;  // Path is the user's own file offered in place; never sent to clients
  std::int64_t Size = 0;
  std::string Mime;
  std::string Text;
  std::int64_t Time = 0;  // changes after adding: guarded by the store lock
  bool Seen = false;      // changes after adding: guarded by the store lock
  std::string Src;        // "app", "share", "shortcut", "pc"
  std::string Sha256;     // of the file's bytes, lower-case hex; "" when not known
  // The file's modification time (Unix seconds) when Sha256 was taken from a served file; 0 for
  // a received file, whose digest was taken as it arrived. Never sent to clients.
  std::int64_t Mtime = 0;
};

// id, kind, dir, name, rel, size, mime, text, time, seen, src, sha256; empty optional members left
// out.
boost::json::object itemClientJson(const Item& item);

// The client form followed by "path" and "ref", both always present, and "mtime" when known.
boost::json::object itemDiskJson(const Item& item);

// nullopt when the element is not an object of the stored form.
std::optional<Item> itemFromDiskJson(const boost::json::value& value);

// Wall-clock milliseconds since 1970-01-01 UTC.
std::int64_t nowMs();

}  // namespace ravo
