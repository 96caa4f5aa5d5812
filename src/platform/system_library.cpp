#include "platform/system_library.hpp"

#ifdef _WIN32
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ravo::win {
namespace {

constexpr std::array<const wchar_t*, 5> kDllNames = {L"user32.dll", L"shell32.dll", L"advapi32.dll",
                                                     L"ole32.dll", L"iphlpapi.dll"};

HMODULE module(Dll dll) {
  static std::array<std::atomic<HMODULE>, kDllNames.size()> loaded{};
  auto& slot = loaded[static_cast<std::size_t>(dll)];
  HMODULE handle = slot.load();
  if (!handle) {
    // Two threads may both load it: the system counts the references, the handles are equal.
    handle = ::LoadLibraryExW(kDllNames[static_cast<std::size_t>(dll)], nullptr,
                              LOAD_LIBRARY_SEARCH_SYSTEM32);
    slot.store(handle);
  }
  return handle;
}

}  // namespace

FARPROC systemFunction(Dll dll, const char* name) {
  HMODULE handle = module(dll);
  FARPROC function = handle ? ::GetProcAddress(handle, name) : nullptr;
  if (!function) {
    std::fprintf(stderr, "Windows function %s is missing\n", name);
    std::abort();
  }
  return function;
}

}  // namespace ravo::win
#endif
