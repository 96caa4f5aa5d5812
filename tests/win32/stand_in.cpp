// A program that stands in for netsh, PowerShell or a browser: appends its command line (UTF-8)
// to the file named by RAVO_STAND_IN_LOG and ends with RAVO_STAND_IN_STATUS (default 0).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/wide_text.hpp"

int main() {
  const wchar_t* log = ::_wgetenv(L"RAVO_STAND_IN_LOG");
  if (log) {
    if (std::FILE* out = ::_wfopen(log, L"ab")) {
      const std::string line = ravo::utf8FromWide(::GetCommandLineW()) + "\n";
      std::fwrite(line.data(), 1, line.size(), out);
      std::fclose(out);
    }
  }
  const wchar_t* status = ::_wgetenv(L"RAVO_STAND_IN_STATUS");
  return status ? std::wcstol(status, nullptr, 10) : 0;
}
