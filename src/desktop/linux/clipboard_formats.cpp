/*
 * Converts texts and file lists to the forms that Linux programs exchange over the clipboard, and
 * recognises the hint that marks a copied secret. Both list forms build on fileUri and differ only
 * in their header and line ends.
 */
#include "desktop/linux/clipboard_formats.hpp"

namespace ravo::linux_desktop {

std::string clipboardLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the CR is skipped here; the next turn copies its LF. "a\r\r\nb" thus becomes "a\r\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::string fileUri(const std::filesystem::path& path) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out = "file://";
  // Unsigned, so that c >> 4 stays within 0 to 15 as an index: "ş" (C5 9F) becomes "%C5%9F".
  for (unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string uriList(const std::vector<std::filesystem::path>& files) {
  std::string out;
  for (const auto& file : files) out += fileUri(file) + "\r\n";
  return out;
}

std::string gnomeCopiedFiles(const std::vector<std::filesystem::path>& files) {
  std::string out = "copy";
  for (const auto& file : files) out += "\n" + fileUri(file);
  return out;
}

bool marksSecret(std::string_view hintContent) {
  // A trailing NUL or LF may come with the clipboard data and must not hide the mark.
  while (!hintContent.empty() && (hintContent.back() == '\0' || hintContent.back() == '\n'))
    hintContent.remove_suffix(1);
  return hintContent == "secret";
}

}  // namespace ravo::linux_desktop
