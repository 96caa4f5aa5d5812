#include "platform/long_path.hpp"

#ifdef _WIN32
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>
#endif

namespace ravo {

#ifdef _WIN32

namespace {

// `rest` (the part after the drive or the share) with "." and ".." resolved and empty parts
// dropped, as the system does for the plain form; ".." stops at the root.
std::wstring resolvedParts(std::wstring_view rest) {
  std::vector<std::wstring_view> parts;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(L'\\'), rest.size());
    const std::wstring_view part = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::wstring out;
  for (const auto part : parts) {
    if (!out.empty()) out += L'\\';
    out += part;
  }
  return out;
}

}  // namespace

std::filesystem::path extendedPath(const std::filesystem::path& path) {
  // MAX_PATH (260) less the 12 characters CreateDirectoryW keeps for an 8.3 file name.
  constexpr std::size_t kPlainLimit = 260 - 12;
  const std::wstring& given = path.native();
  if (given.size() < kPlainLimit) return path;
  std::wstring text = given;
  std::replace(text.begin(), text.end(), L'/', L'\\');
  if (text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)")) return path;
  if (text.starts_with(LR"(\\)") && text.size() > 2 && text[2] != L'\\') {
    // \\server\share\rest: ".." does not climb above the share.
    const std::size_t server = text.find(L'\\', 2);
    const std::size_t share = server == std::wstring::npos ? server : text.find(L'\\', server + 1);
    if (share == std::wstring::npos) return LR"(\\?\UNC\)" + text.substr(2);
    return LR"(\\?\UNC\)" + text.substr(2, share - 1) +
           resolvedParts(std::wstring_view(text).substr(share + 1));
  }
  const wchar_t letter = text[0] | 0x20;
  if (letter >= L'a' && letter <= L'z' && text[1] == L':' && text[2] == L'\\')
    return LR"(\\?\)" + text.substr(0, 3) + resolvedParts(std::wstring_view(text).substr(3));
  return path;  // relative, relative to a drive's current folder, or rooted without a drive
}

#else

std::filesystem::path extendedPath(const std::filesystem::path& path) {
  return path;
}

#endif

}  // namespace ravo
