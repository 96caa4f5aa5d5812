#pragma once
// The file that records one resumable upload ("<id>.record" in the data folder's "uploads/"), laid
// out so that a checkpoint rewrites a few bytes in place with one flush, and a write torn by a
// crash never yields a wrong offset:
//
//   0 .. 4095      state slot 0  } the state that changes (offset, expiry, item), each slot a line
//   4096 .. 8191   state slot 1  } "<sha256 hex of the JSON> <JSON>\n" holding a sequence number
//   8192 ..        the fields fixed at creation, as JSON
//
// Checkpoints write the two slots in turn, so the one not being written always holds the state
// before; on reading, the valid slot (its digest matches) with the higher number wins. The slots
// lie a 4 KiB sector apart, so a disk that rewrites whole sectors never touches the other one. The
// file itself is made whole under a temporary name and renamed, so it exists only complete.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/tus_uploads.hpp"

namespace ravo::api {

inline constexpr std::string_view kRecordExtension = ".record";
inline constexpr std::size_t kSlotSize = 4096;

// The whole record of `upload`, its state in the slot of number `sequence`, the other one empty.
std::string encodeRecordFile(const TusUpload& upload, std::uint64_t sequence);

// The state slot of `upload` under number `sequence`, and where in the file it goes.
std::string encodeStateSlot(const TusUpload& upload, std::uint64_t sequence);
constexpr std::uint64_t slotOffset(std::uint64_t sequence) {
  return (sequence % 2) * kSlotSize;
}

struct RecordRead {
  TusUpload upload;
  std::uint64_t sequence = 0;  // of the slot it was read from
};

// The upload from a record file, its state from the newest valid slot; nullopt when the fixed
// fields do not parse or neither slot is valid.
std::optional<RecordRead> decodeRecordFile(std::string_view bytes);

// The upload from a record of the earlier format (one JSON object, replaced whole each time).
std::optional<TusUpload> decodeJsonRecord(std::string_view text);

}  // namespace ravo::api
