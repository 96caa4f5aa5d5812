#pragma once
// The folders of the drops in progress. A drop is one folder (or several) dropped or chosen on the
// page, named by a token the page picks for it and sends with each of its files. The first file
// of a drop whose path begins with "Tatil" makes the folder "Tatil" or, when that name is taken,
// "Tatil (2)"; the drop's later files follow it, in whatever order and requests they arrive, so
// two drops of the same folder never mix. Kept in memory only, forgotten after an hour unused.
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ravo::api {

class DropFolders {
 public:
  static constexpr std::chrono::hours kIdle{1};

  // 1 to 64 characters of A-Z, a-z, 0-9, "-" and "_".
  static bool validToken(std::string_view drop);

  struct Choice {
    std::string rel;  // the item's "rel": "" for a file stored in the destination itself
    int status = 0;   // 0, or the reply's status when the path cannot be used
    std::string error;
  };
  // The folders under `destination` for a file of drop `drop` sent with `relpath` (see
  // folderLevels): the first level replaced by the drop's own folder, made now for the drop's
  // first file of it; every level made or entered (enterFolders), so that a level which cannot
  // be used shows before any byte is stored.
  Choice choose(const std::filesystem::path& destination, std::string_view drop,
                std::string_view relpath);

  // A choice made before a restart (an unfinished upload's `relpath` and `rel`), so that the
  // drop's later files join the folder its earlier ones went to.
  void remember(const std::filesystem::path& destination, std::string_view drop,
                std::string_view relpath, std::string_view rel);

 private:
  struct Entry {
    std::string chosen;
    std::chrono::steady_clock::time_point used;
  };
  std::error_code chooseTop(const std::filesystem::path& destination, std::string_view drop,
                            const std::string& top, std::string& chosen);
  static std::string key(const std::filesystem::path& destination, std::string_view drop,
                         std::string_view top);

  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace ravo::api
