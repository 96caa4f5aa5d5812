#include "platform/content_types.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/system_library.hpp"
#include "platform/wide_text.hpp"
#endif

namespace ravo {

std::vector<std::pair<std::string, std::string>> registeredContentTypes() {
  std::vector<std::pair<std::string, std::string>> types;
#ifdef _WIN32
  wchar_t name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = 256;
    const LONG status = RAVO_WINAPI(advapi32, RegEnumKeyExW)(
        HKEY_CLASSES_ROOT, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    if (name[0] != L'.') continue;
    wchar_t type[256];
    DWORD size = sizeof type;
    if (RAVO_WINAPI(advapi32, RegGetValueW)(HKEY_CLASSES_ROOT, name, L"Content Type", RRF_RT_REG_SZ,
                                            nullptr, type, &size) == ERROR_SUCCESS)
      types.emplace_back(utf8FromWideUnits(name, length), utf8FromWideUnits(type, 256));
  }
#endif
  return types;
}

}  // namespace ravo
