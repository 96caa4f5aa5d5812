#include "store/file_naming.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/utf8_path.hpp"

namespace ravo {
namespace {

constexpr std::string_view kFallbackName = "dosya";
constexpr std::string_view kReplaced = "<>:\"/|?*";

// One code point and its encoded length; nullopt for bytes that are not well-formed UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
struct CodePoint {
  char32_t value;
  std::size_t length;
};

std::optional<CodePoint> decodeAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return CodePoint{value, length};
}

// The Unicode White_Space characters: the ASCII ones, NEL, no-break space and the separators.
bool isUnicodeSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trimUnicodeSpace(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last code point that is not white space
  bool leading = true;
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<CodePoint> cp = decodeAt(text, at);
    const std::size_t length = cp ? cp->length : 1;
    const bool space = cp && isUnicodeSpace(cp->value);
    if (leading && space) {
      begin = at + length;
    } else if (!space) {
      leading = false;
      end = at + length;
    }
    at += length;
  }
  return end > begin ? text.substr(begin, end - begin) : std::string_view{};
}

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
  name = std::string(trimUnicodeSpace(name));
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
