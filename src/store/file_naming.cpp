#include "store/file_naming.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/utf8_path.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

constexpr std::string_view kFallbackName = "dosya";
constexpr std::string_view kReplaced = "<>:\"/|?*";

bool isDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The last element of a path in either separator style; empty when nothing names a file.
std::string lastElement(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  while (!name.empty() && name.back() == '/') name.pop_back();
  if (name.size() >= 2 && name[1] == ':' && isDriveLetter(name[0])) name.erase(0, 2);
  if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

}  // namespace

std::filesystem::path dirFor(const std::filesystem::path& saveDir, std::string_view to) {
  return saveDir / (to == "pc" ? "Gelenler" : "Giden");
}

std::string safeFileName(std::string_view proposed) {
  std::string name = lastElement(std::string(proposed));
  std::replace_if(
      name.begin(), name.end(), [](char c) { return kReplaced.find(c) != kReplaced.npos; }, '_');
  name = std::string(trimSpace(name));
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackName);
  return name;
}

std::filesystem::path uniquePath(const std::filesystem::path& folder, std::string_view proposed) {
  const std::string name = safeFileName(proposed);
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = std::string_view(name).substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot);

  std::filesystem::path candidate = folder / pathFromUtf8(name);
  for (std::uint64_t n = 2;; ++n) {
    // Only an entry that is known to exist moves the search on; when the file system cannot
    // tell, the caller's exclusive create reports the problem.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(candidate, ec);
    if (ec || !std::filesystem::exists(status)) return candidate;
    std::string numbered(stem);
    numbered += " (" + std::to_string(n) + ")";
    numbered += extension;
    candidate = folder / pathFromUtf8(numbered);
  }
}

}  // namespace ravo
