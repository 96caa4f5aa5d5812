/*
 * Flushes the C streams itself and then leaves through _Exit, which need not flush them and would
 * otherwise lose buffered output.
 */
#include "platform/exit_now.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define RAVO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAVO_LEAK_CHECK 1
#endif
#endif
#ifdef RAVO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace ravo {

void exitNow(int status) {
  std::fflush(nullptr);
#ifdef RAVO_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace ravo
