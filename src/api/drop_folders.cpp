/*
 * Maps each pair of drop and top folder, per destination, to the folder name picked on disk for
 * it. A file's path is split into levels, its first level is swapped for the remembered or newly
 * made name, and the resulting folders are then entered. The map is shared between requests and
 * touched only under the mutex.
 */
#include "api/drop_folders.hpp"

#include <algorithm>

#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "platform/utf8_path.hpp"
#include "store/subfolders.hpp"

namespace ravo::api {

bool DropFolders::validToken(std::string_view drop) {
  return !drop.empty() && drop.size() <= 64 && std::all_of(drop.begin(), drop.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

std::string DropFolders::key(const std::filesystem::path& destination, std::string_view drop,
                             std::string_view top) {
  // The NUL separators keep drop "a" with top "bc" apart from drop "ab" with top "c".
  std::string out = utf8FromPath(destination);
  out += '\0';
  out += drop;
  out += '\0';
  out += top;
  return out;
}

std::error_code DropFolders::chooseTop(const std::filesystem::path& destination,
                                       std::string_view drop, const std::string& top,
                                       std::string& chosen) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // Expired entries go before the lookup, so a drop idle for over an hour gets a new folder.
  std::erase_if(entries_, [now](const auto& entry) { return now - entry.second.used > kIdle; });
  const auto [it, added] = entries_.try_emplace(key(destination, drop, top));
  if (added) {
    // Made under the lock: the drop's parallel first files wait for this one's choice.
    if (const std::error_code ec = makeUniqueFolder(destination, top, it->second.chosen)) {
      // Left in place, the empty entry would hand later files an empty folder name.
      entries_.erase(it);
      return ec;
    }
  }
  it->second.used = now;
  chosen = it->second.chosen;
  return {};
}

DropFolders::Choice DropFolders::choose(const std::filesystem::path& destination,
                                        std::string_view drop, std::string_view relpath) {
  std::optional<std::vector<std::string>> levels = folderLevels(relpath);
  if (!levels) return {{}, 400, "klasör yolu çok derin ya da çok uzun"};
  // A file without folders needs no entry, and the destination is not created here.
  if (levels->empty()) return {};
  std::error_code ec = createFolders(destination);
  const std::string top = levels->front();
  // The first level is overwritten in place: "Tatil/a" can become "Tatil (2)/a" before the levels
  // are joined.
  if (!ec) ec = chooseTop(destination, drop, top, levels->front());
  Choice out{joinLevels(*levels), 0, {}};
  std::filesystem::path folder;
  if (!ec) ec = enterFolders(destination, out.rel, folder);
  // The first error of the three steps arrives here; later steps are skipped once one has failed.
  if (ec == std::errc::not_a_directory) return {{}, 400, "klasör kullanılamıyor: " + out.rel};
  if (ec) return {{}, 500, "klasör " + out.rel + " açılamadı: " + errorText(ec)};
  return out;
}

void DropFolders::remember(const std::filesystem::path& destination, std::string_view drop,
                           std::string_view relpath, std::string_view rel) {
  const std::optional<std::vector<std::string>> levels = folderLevels(relpath);
  if (!levels || levels->empty() || rel.empty()) return;
  std::lock_guard lock(mutex_);
  // Only the first level is kept, "Tatil (2)" from "Tatil (2)/a", and an existing entry is
  // replaced.
  entries_[key(destination, drop, levels->front())] = {std::string(rel.substr(0, rel.find('/'))),
                                                       std::chrono::steady_clock::now()};
}

}  // namespace ravo::api
