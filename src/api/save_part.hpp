#pragma once
// Storing one incoming file: its name (camera names, a missing extension), a temporary file in the
// destination folder filled by copyToFile and given its unique name once complete, and its history
// item. Shared by the upload route, the share target and the Shortcuts route; so is the balloon
// for new files.
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "api/byte_source.hpp"

namespace ravo::api {

// "IMG_" and the local time stamp for the generic names phones give camera pictures
// ("image.jpg", "FullSizeRender.MOV", ...), keeping the declared extension; other names as given.
std::string cameraName(std::string_view name, const std::tm& localTime);

// The name with the last extension that the type table knows for `ctype` (in byte order)
// appended when it has none; unchanged when `ctype` is empty or does not parse.
std::string withTypeExtension(std::string name, std::string_view ctype);

// The name an incoming file is saved under, before uniquePath: valid UTF-8, camera names made
// readable, a missing extension taken from the type.
std::string incomingName(std::string_view declaredName, std::string_view ctype);

// The history item of a received file that now lies complete at `path`, added to the store;
// `rel` is the folders it is stored in below its destination ("" for none).
std::shared_ptr<Item> addReceivedItem(Context& ctx, const std::filesystem::path& path,
                                      std::int64_t size, std::string_view ctype,
                                      std::string_view to, std::string_view src, std::string sha256,
                                      std::string_view rel);

struct SavedPart {
  std::shared_ptr<Item> item;  // null on failure
  std::string error;
};

// Copies everything `source` yields into a new file for destination `to` ("pc": incoming, else
// outgoing), stored in its folders `rel` (DropFolders::resolve; "" for none), and adds its item
// with source tag `src`. On any failure or exception the temporary
// file is removed and no item is added; error texts name no folder above the save folder.
Task<SavedPart> savePart(Context& ctx, ByteSource& source, std::string_view name,
                         std::string_view ctype, std::string_view to, std::string_view src,
                         std::string_view rel = {});

// One balloon for the files that came from the phone (when the Notify switch is on).
Task<void> notifyFiles(Context& ctx, const std::vector<std::string>& names);

}  // namespace ravo::api
