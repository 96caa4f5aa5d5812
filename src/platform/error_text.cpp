#include "platform/error_text.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/wide_text.hpp"
#endif

namespace ravo {

std::string errorText(const std::error_code& ec) {
#ifdef _WIN32
  if (ec.category() == std::system_category()) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(ec.value()), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8FromWideUnits(text, n) : "";
    if (text) ::LocalFree(text);
    // The system's texts end in CR LF.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
      out.pop_back();
    if (!out.empty()) return out;
  }
#endif
  return ec.message();
}

}  // namespace ravo
