#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end.
// Portable (the Windows tests under Wine use it too): names are UTF-8 on every system.
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ravo::test {

// A path from UTF-8 text (a narrow string is read in the ANSI code page on Windows).
inline std::filesystem::path utf8Path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

class TempFolder {
 public:
  // `label` ends the folder's name (a test of names with non-ASCII letters puts them there).
  explicit TempFolder(std::string_view label = {}) {
    // create_directory is false when the name exists, so a random name taken is ours alone.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() /
                             utf8Path("ravo-test-" + std::to_string(random()) + std::string(label));
      if (std::filesystem::create_directory(candidate)) {
        std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("no fresh temporary folder");
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / utf8Path(name); }

 private:
  std::filesystem::path path_;
};

// Writes `text` to `file`, creating its folder.
inline void writeText(const std::filesystem::path& file, std::string_view text) {
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ravo::test
