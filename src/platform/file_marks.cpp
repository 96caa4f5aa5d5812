#include "platform/file_marks.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ravo {

#ifdef _WIN32

bool isLinkOrReparsePoint(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void markFromElsewhere(const std::filesystem::path& file) {
  const std::wstring stream = file.native() + L":Zone.Identifier";
  HANDLE h = ::CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  constexpr char kMark[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
  DWORD written = 0;
  ::WriteFile(h, kMark, sizeof kMark - 1, &written, nullptr);
  ::CloseHandle(h);
}

#else

bool isLinkOrReparsePoint(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

void markFromElsewhere(const std::filesystem::path&) {}

#endif

}  // namespace ravo
