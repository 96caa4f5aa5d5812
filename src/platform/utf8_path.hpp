#pragma once
// Paths are kept as UTF-8 text in records (Config.SaveDir, Item.Path) on every system.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravo {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace ravo
