#include "store/file_naming.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/file_entry.hpp"
#include "platform/utf8_path.hpp"
#include "util/text.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

constexpr std::string_view kFallbackName = "dosya";
constexpr std::string_view kReplaced = "<>:\"/|?*";

// Names that Windows opens as devices whatever their extension ("COM1.txt" is the serial port),
// compared without letter case. The superscript digits are U+00B9, U+00B2 and U+00B3.
constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                      "NUL", "CONIN$", "CONOUT$"};
constexpr std::array<std::string_view, 3> kSuperscriptDigits = {"\u00b9", "\u00b2", "\u00b3"};

// Room left below 255 bytes for the " (n)" of a clash.
constexpr std::size_t kNameLimit = 255 - 12;
// A longer "extension" is rather part of the name and is cut with it.
constexpr std::size_t kExtensionLimit = 32;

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

// Characters that change how the rest of a name is displayed (right-to-left overrides and
// isolates, direction marks), so that "abc<U+202E>gnp.exe" would show as "abcexe.png".
bool isBidiControl(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
         c == 0x200F || c == 0x061C;
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Every character made valid UTF-8; controls and direction marks become "_", except white space
// at either end, which the trimming removes.
std::string withoutControls(std::string_view name) {
  const std::string_view kept = trimSpace(name);
  const std::size_t begin = kept.data() - name.data();
  const std::size_t end = begin + kept.size();
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 0;
    const char32_t c = decodeUtf8At(name, at, length);
    const bool inside = at >= begin && at < end;
    if (inside && (isControl(c) || isBidiControl(c))) {
      out += '_';
    } else {
      appendUtf8(out, c);
    }
    at += length;
  }
  return out;
}

// Windows drops trailing dots and blanks from a name, so "a.txt." would be stored as "a.txt".
std::string withoutTrailingDots(std::string name) {
  for (;;) {
    const std::string_view trimmed = trimSpace(name);
    const std::size_t end = trimmed.empty() ? 0 : trimmed.data() - name.data() + trimmed.size();
    name.resize(end);
    if (name.empty() || name.back() != '.') return name;
    name.pop_back();
  }
}

bool isDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : kDevices) {
    if (equalsIgnoringAsciiCase(base, device)) return true;
  }
  if (base.size() < 4) return false;
  const std::string_view prefix = base.substr(0, 3);
  if (!equalsIgnoringAsciiCase(prefix, "COM") && !equalsIgnoringAsciiCase(prefix, "LPT"))
    return false;
  const std::string_view digit = base.substr(3);
  if (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') return true;
  return std::find(kSuperscriptDigits.begin(), kSuperscriptDigits.end(), digit) !=
         kSuperscriptDigits.end();
}

// The start of the code point that contains byte `at`.
std::size_t characterStart(std::string_view text, std::size_t at) {
  while (at > 0 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// Cut at a character boundary to kNameLimit bytes, the extension kept.
std::string shortened(std::string name) {
  if (name.size() <= kNameLimit) return name;
  const std::size_t dot = name.rfind('.');
  const bool keepExtension = dot != std::string::npos && name.size() - dot <= kExtensionLimit;
  const std::string extension = keepExtension ? name.substr(dot) : std::string();
  const std::string stem = name.substr(0, keepExtension ? dot : name.size());
  const std::size_t room = kNameLimit - extension.size();
  std::string cut = withoutTrailingDots(stem.substr(0, characterStart(stem, room)));
  if (cut.empty()) cut = kFallbackName;
  return cut + extension;
}

}  // namespace

std::filesystem::path dirFor(const std::filesystem::path& saveDir, std::string_view to) {
  return saveDir / (to == "pc" ? "Gelenler" : "Giden");
}

std::string safeFileName(std::string_view proposed) {
  std::string name = lastElement(std::string(proposed));
  std::replace_if(
      name.begin(), name.end(), [](char c) { return kReplaced.find(c) != kReplaced.npos; }, '_');
  name = withoutTrailingDots(withoutControls(name));
  name = std::string(trimSpace(name));
  if (name.empty() || name == "." || name == "..") return std::string(kFallbackName);
  if (isDeviceName(name) || name.starts_with(kOwnFilePrefix)) name.insert(0, "_");
  return shortened(std::move(name));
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
    if (entryInfo(candidate, false, ec).type == EntryType::missing || ec) return candidate;
    std::string numbered(stem);
    numbered += " (" + std::to_string(n) + ")";
    numbered += extension;
    candidate = folder / pathFromUtf8(numbered);
  }
}

}  // namespace ravo
