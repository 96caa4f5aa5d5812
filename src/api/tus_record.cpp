#include "api/tus_record.hpp"

#include <boost/json/object.hpp>

#include "platform/utf8_path.hpp"
#include "util/digest.hpp"
#include "util/json.hpp"

namespace ravo::api {
namespace {

namespace json = boost::json;

constexpr std::size_t kHexDigest = 64;

std::string stringOf(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

std::int64_t intOf(const json::object& o, std::string_view key) {
  const auto* v = o.if_contains(key);
  return v && v->is_int64() ? v->as_int64() : -1;
}

std::optional<json::object> objectOf(std::string_view text) {
  auto parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed->as_object());
}

std::string hexDigestOf(std::string_view text) {
  Digest digest;
  digest.update(text);
  return digest.hex();
}

void putFixed(json::object& o, const TusUpload& u) {
  o["id"] = u.id;
  o["length"] = u.length;
  o["name"] = u.name;
  o["type"] = u.type;
  o["to"] = u.to;
  o["relpath"] = u.relpath;
  o["drop"] = u.drop;
  o["rel"] = u.rel;
  o["folder"] = utf8FromPath(u.folder);
}

void takeFixed(const json::object& o, TusUpload& u) {
  u.id = stringOf(o, "id");
  u.length = intOf(o, "length");
  u.name = stringOf(o, "name");
  u.type = stringOf(o, "type");
  u.to = stringOf(o, "to");
  u.relpath = stringOf(o, "relpath");
  u.drop = stringOf(o, "drop");
  u.rel = stringOf(o, "rel");
  u.folder = pathFromUtf8(stringOf(o, "folder"));
}

void takeState(const json::object& o, TusUpload& u) {
  u.offset = intOf(o, "offset");
  u.expiresMs = intOf(o, "expires");
  u.itemId = stringOf(o, "item");
}

bool plausible(const TusUpload& u) {
  return !u.id.empty() && u.length >= 0 && u.offset >= 0 && u.offset <= u.length &&
         !u.folder.empty();
}

// The state in one slot with its number; nullopt for an empty, torn or garbled slot.
std::optional<std::pair<std::uint64_t, json::object>> decodeSlot(std::string_view slot) {
  const auto end = slot.find('\n');
  if (end == std::string_view::npos || end < kHexDigest + 1 || slot[kHexDigest] != ' ')
    return std::nullopt;
  const std::string_view text = slot.substr(kHexDigest + 1, end - kHexDigest - 1);
  if (hexDigestOf(text) != slot.substr(0, kHexDigest)) return std::nullopt;
  auto state = objectOf(text);
  if (!state) return std::nullopt;
  const auto* sequence = state->if_contains("seq");
  if (!sequence || !(sequence->is_uint64() || sequence->is_int64())) return std::nullopt;
  return std::pair{sequence->to_number<std::uint64_t>(), std::move(*state)};
}

}  // namespace

std::string encodeStateSlot(const TusUpload& upload, std::uint64_t sequence) {
  json::object o;
  o["seq"] = sequence;
  o["offset"] = upload.offset;
  o["expires"] = upload.expiresMs;
  o["item"] = upload.itemId;
  const std::string text = encodeJson(o);
  return hexDigestOf(text) + " " + text + "\n";
}

std::string encodeRecordFile(const TusUpload& upload, std::uint64_t sequence) {
  std::string bytes(2 * kSlotSize, '\0');
  const std::string slot = encodeStateSlot(upload, sequence);
  bytes.replace(slotOffset(sequence), slot.size(), slot);
  json::object fixed;
  putFixed(fixed, upload);
  return bytes + encodeJson(fixed);
}

std::optional<RecordRead> decodeRecordFile(std::string_view bytes) {
  if (bytes.size() < 2 * kSlotSize) return std::nullopt;
  const auto fixed = objectOf(bytes.substr(2 * kSlotSize));
  if (!fixed) return std::nullopt;
  std::optional<RecordRead> best;
  for (std::size_t i = 0; i < 2; ++i) {
    auto slot = decodeSlot(bytes.substr(i * kSlotSize, kSlotSize));
    if (!slot || (best && best->sequence >= slot->first)) continue;
    RecordRead read{{}, slot->first};
    takeFixed(*fixed, read.upload);
    takeState(slot->second, read.upload);
    if (plausible(read.upload)) best = std::move(read);
  }
  return best;
}

std::optional<TusUpload> decodeJsonRecord(std::string_view text) {
  const auto o = objectOf(text);
  if (!o) return std::nullopt;
  TusUpload u;
  takeFixed(*o, u);
  takeState(*o, u);
  if (!plausible(u)) return std::nullopt;
  return u;
}

}  // namespace ravo::api
