#pragma once
// Windows functions outside kernel32, bound by name on their first call from DLLs loaded only
// from the system folder. The program's import table then names no DLL that the loader would
// look for beside the executable first (a copied DLL in Downloads would be loaded with it).
#ifdef _WIN32
#include <windows.h>

namespace ravo::win {

// The one table of DLLs the program binds from.
enum class Dll { user32, shell32, advapi32, ole32, iphlpapi };

// The function `name` of `dll`, loaded with LOAD_LIBRARY_SEARCH_SYSTEM32 on first use. Every
// function the program binds exists on the Windows versions its manifest declares; one that is
// missing ends the program with a log line rather than calling through a null pointer.
FARPROC systemFunction(Dll dll, const char* name);

}  // namespace ravo::win

// The bound function `fn` of `dll`, typed as the system headers declare it; looked up once.
#define RAVO_WINAPI(dll, fn)                                                               \
  ([]() {                                                                                  \
    static const auto bound = reinterpret_cast<decltype(&::fn)>(                           \
        reinterpret_cast<void*>(::ravo::win::systemFunction(::ravo::win::Dll::dll, #fn))); \
    return bound;                                                                          \
  }())
#endif
