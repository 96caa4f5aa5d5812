#include "api/save_part.hpp"

#include <cstdio>
#include <vector>

#include "api/copy_to_file.hpp"
#include "api/off_thread.hpp"
#include "http/media_type.hpp"
#include "http/type_table.hpp"
#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/file_marks.hpp"
#include "platform/local_time.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_naming.hpp"
#include "store/part_file.hpp"
#include "util/digest.hpp"
#include "util/text.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {
namespace {

bool isCameraName(std::string_view lower) {
  return lower == "image.jpg" || lower == "image.jpeg" || lower == "image.png" ||
         lower == "image.heic" || lower.starts_with("fullsizerender");
}

// Error texts name the file by its folder ("Gelenler") and name, never by the PC's full path.
std::string shownPath(const std::filesystem::path& folder, std::string_view rel,
                      std::string_view name) {
  std::string shown = utf8FromPath(folder.filename()) + "/";
  if (!rel.empty()) shown += std::string(rel) + "/";
  return shown + std::string(name);
}

}  // namespace

std::string cameraName(std::string_view name, const std::tm& t) {
  if (!isCameraName(asciiLowercase(name))) return std::string(name);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "IMG_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return stamp + std::string(http::extensionOf(name));
}

std::string withTypeExtension(std::string name, std::string_view ctype) {
  if (!http::extensionOf(name).empty() || ctype.empty()) return name;
  const http::MediaType media = http::parseMediaType(ctype);
  // The generic type says nothing about the content; the type list may still map it to some
  // extension of its own (".msu", ".exe").
  if (media.type.empty() || !media.paramsValid || media.type == "application/octet-stream")
    return name;
  const std::vector<std::string> extensions = http::extensionsByType(media.type);
  if (!extensions.empty()) name += extensions.back();
  return name;
}

std::string incomingName(std::string_view declaredName, std::string_view ctype) {
  // Repaired before naming, so that the file on disk has the item's name.
  std::string name = declaredName.empty() ? "dosya" : repairUtf8(declaredName);
  name = cameraName(name, localTime(std::time(nullptr)));
  return withTypeExtension(std::move(name), ctype);
}

std::shared_ptr<Item> addReceivedItem(Context& ctx, const std::filesystem::path& path,
                                      std::int64_t size, std::string_view ctype,
                                      std::string_view to, std::string_view src, std::string sha256,
                                      std::string_view rel) {
  auto item = std::make_shared<Item>();
  item->Kind = "file";
  item->Dir = to == "phone" ? "out" : "in";
  item->Name = utf8FromPath(path.filename());
  if (!rel.empty()) item->Name = std::string(rel) + "/" + item->Name;
  item->Rel = std::string(rel);
  item->Path = utf8FromPath(path);
  item->Size = size;
  item->Mime = http::typeByExtension(asciiLowercase(http::extensionOf(item->Path)));
  if (item->Mime.empty()) item->Mime = std::string(ctype);
  item->Src = std::string(src);
  item->Sha256 = std::move(sha256);
  ctx.store.addItem(item);
  return item;
}

Task<SavedPart> savePart(Context& ctx, ByteSource& source, std::string_view declaredName,
                         std::string_view ctype, std::string_view to, std::string_view src,
                         std::string_view rel) {
  const std::string name = incomingName(declaredName, ctype);
  const std::filesystem::path folder = dirFor(pathFromUtf8(ctx.config.get().SaveDir), to);
  createFolders(folder);  // a failure shows in the creation below

  const std::string shown = shownPath(folder, rel, safeFileName(name));
  PartFile part;
  if (const std::error_code ec = part.create(folder))
    co_return SavedPart{nullptr, "open " + shown + ": " + errorText(ec)};
  std::setvbuf(part.stream(), nullptr, _IONBF, 0);  // the copy's buffers are the only ones

  Digest digest;
  std::vector<Digest*> digests{&digest};  // g++ 12: no braced temporary inside co_await
  const CopyOutcome copy = co_await copyToFile(source, part.stream(), std::move(digests));
  std::string error = copy.readError;
  if (copy.writeError) error = "write " + shown + ": " + errorText(copy.writeError);
  // On every way out before the rename, the temporary file goes with `part`. The reply tells the
  // phone the file is saved: the copy left it on the disk before it takes its name, so a crash
  // never leaves a truncated file under it.
  if (!error.empty()) co_return SavedPart{nullptr, error};
  std::filesystem::path path;
  if (const std::error_code ec = part.finish(folder, rel, name, path))
    co_return SavedPart{nullptr, "save " + shown + ": " + errorText(ec)};
  markFromElsewhere(path);

  co_return SavedPart{addReceivedItem(ctx, path, copy.copied, ctype, to, src, digest.hex(), rel),
                      {}};
}

Task<void> notifyFiles(Context& ctx, const std::vector<std::string>& names) {
  if (names.empty() || !ctx.config.get().Notify) co_return;
  Balloon balloon;
  if (names.size() == 1) {
    balloon.title = "Telefondan dosya geldi";
    balloon.text = names.front();
  } else {
    balloon.title = "Telefondan dosyalar geldi";
    balloon.text = std::to_string(names.size()) + " dosya: " + names.front() + " …";
  }
  Desktop& desktop = ctx.desktop;
  auto call = [&desktop, balloon] { desktop.notify(balloon); };
  co_await offThread(std::move(call));
}

}  // namespace ravo::api
