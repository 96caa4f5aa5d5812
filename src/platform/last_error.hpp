#pragma once
// The error of the system call that has just failed: GetLastError() on Windows, errno elsewhere.
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace ravo {

inline std::error_code lastError() {
#ifdef _WIN32
  return {static_cast<int>(::GetLastError()), std::system_category()};
#else
  return {errno, std::generic_category()};
#endif
}

}  // namespace ravo
