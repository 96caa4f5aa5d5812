/*
 * Turns a history item into its client or disk JSON and reads the disk form back. The disk form is
 * built on top of the client form, so a member added for clients reaches the stored file as well,
 * while path, ref and mtime join only on the disk side. Reading goes through small typed readers
 * that share one contract: false rejects the element, true leaves the field either set or
 * untouched.
 */
#include "store/item.hpp"

#include <chrono>
#include <limits>

#include "util/json.hpp"

namespace ravo {
namespace {

namespace json = boost::json;

// Reading the stored form: a missing or null member keeps the field's empty value, a member of
// another type makes the whole element unreadable.
bool readString(const json::object& object, std::string_view key, std::string& field) {
  const json::value* v = findMemberIgnoringCase(object, key);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  field = std::string(v->get_string());
  return true;
}

bool readBool(const json::object& object, std::string_view key, bool& field) {
  const json::value* v = findMemberIgnoringCase(object, key);
  if (!v || v->is_null()) return true;
  if (!v->is_bool()) return false;
  field = v->get_bool();
  return true;
}

bool readInt64(const json::object& object, std::string_view key, std::int64_t& field) {
  const json::value* v = findMemberIgnoringCase(object, key);
  if (!v || v->is_null()) return true;
  if (v->is_int64()) {
    field = v->get_int64();
    return true;
  }
  // The parser yields an unsigned value only for numbers too big for the signed type, so
  // 9223372036854775808 ends up refused here instead of wrapping to a negative. Numbers held as
  // doubles, such as 5.0, are refused too.
  constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (v->is_uint64() && v->get_uint64() <= max) {
    field = static_cast<std::int64_t>(v->get_uint64());
    return true;
  }
  return false;
}

}  // namespace

json::object itemClientJson(const Item& item) {
  json::object out;
  out["id"] = item.ID;
  out["kind"] = item.Kind;
  out["dir"] = item.Dir;
  // Empty and zero members can be left out without loss, because the reader keeps the same
  // defaults for what is missing.
  if (!item.Name.empty()) out["name"] = item.Name;
  if (!item.Rel.empty()) out["rel"] = item.Rel;
  if (item.Size != 0) out["size"] = item.Size;
  if (!item.Mime.empty()) out["mime"] = item.Mime;
  if (!item.Text.empty()) out["text"] = item.Text;
  out["time"] = item.Time;
  if (item.Seen) out["seen"] = true;
  if (!item.Src.empty()) out["src"] = item.Src;
  if (!item.Sha256.empty()) out["sha256"] = item.Sha256;
  return out;
}

json::object itemDiskJson(const Item& item) {
  json::object out = itemClientJson(item);
  out["path"] = item.Path;
  out["ref"] = item.Ref;
  if (item.Mtime != 0) out["mtime"] = item.Mtime;
  return out;
}

std::optional<Item> itemFromDiskJson(const json::value& value) {
  if (!value.is_object()) return std::nullopt;
  const json::object& object = value.get_object();
  Item item;
  // The chain stops at the first member of a wrong type, and the half-filled item is dropped. No
  // member is required: an empty object passes and gives an item with an empty ID.
  const bool ok = readString(object, "id", item.ID) && readString(object, "kind", item.Kind) &&
                  readString(object, "dir", item.Dir) && readString(object, "name", item.Name) &&
                  readString(object, "rel", item.Rel) && readString(object, "path", item.Path) &&
                  readBool(object, "ref", item.Ref) && readInt64(object, "size", item.Size) &&
                  readString(object, "mime", item.Mime) && readString(object, "text", item.Text) &&
                  readInt64(object, "time", item.Time) && readBool(object, "seen", item.Seen) &&
                  readString(object, "src", item.Src) &&
                  readString(object, "sha256", item.Sha256) &&
                  readInt64(object, "mtime", item.Mtime);
  if (!ok) return std::nullopt;
  return item;
}

std::int64_t nowMs() {
  using namespace std::chrono;
  // This clock follows changes of the system time, so a later call can return a smaller value.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace ravo
