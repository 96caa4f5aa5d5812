/*
 * Writes the Windows mark into a named stream of the file, addressed by a colon and the stream's
 * name after its path; on other systems the call does nothing.
 */
#include "platform/file_marks.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/long_path.hpp"
#endif

namespace ravo {

#ifdef _WIN32

void markFromElsewhere(const std::filesystem::path& file) {
  const std::filesystem::path stream = extendedPath(file.native() + L":Zone.Identifier");
  HANDLE h = ::CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  // Marking is best effort: failure goes unreported.
  if (h == INVALID_HANDLE_VALUE) return;
  constexpr char kMark[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
  DWORD written = 0;
  ::WriteFile(h, kMark, sizeof kMark - 1, &written, nullptr);
  ::CloseHandle(h);
}

#else

void markFromElsewhere(const std::filesystem::path&) {}

#endif

}  // namespace ravo
