#include "platform/console.hpp"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.hpp"
#endif

namespace ravo {

#ifdef _WIN32

// The windowed program has no console of its own: output redirected by the caller (a pipe, a
// file) takes the UTF-8 bytes; a console window it was started from takes the text as UTF-16.
bool writeToConsole(std::string_view text) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD type = out && out != INVALID_HANDLE_VALUE ? ::GetFileType(out) : FILE_TYPE_UNKNOWN;
  DWORD written = 0;
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE)
    return ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return false;
  const std::wstring wide = wideFromUtf8(text);
  const bool ok =
      ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  ::CloseHandle(console);
  return ok;
}

#else

bool writeToConsole(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0;
}

#endif

}  // namespace ravo
