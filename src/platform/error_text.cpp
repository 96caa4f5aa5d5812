#include "platform/error_text.hpp"

#ifdef _WIN32
#include <windows.h>

#include <boost/system/error_code.hpp>

#include "platform/wide_text.hpp"
#endif

namespace ravo {

#ifdef _WIN32
namespace {

// Windows error numbers: the standard library's, and Boost's (Asio's), which MinGW converts to a
// category of Boost's own rather than the standard one.
bool isWindowsError(const std::error_code& ec) {
  return ec.category() == std::system_category() ||
         ec.category() == static_cast<const std::error_category&>(boost::system::system_category());
}

}  // namespace
#endif

std::string errorText(const std::error_code& ec) {
#ifdef _WIN32
  if (isWindowsError(ec)) {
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
