#include "platform/heap.hpp"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace ravo {

void limitHeapArenas([[maybe_unused]] int arenas) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, arenas);
#endif
}

void claimHeapArena() {
#if defined(__GLIBC__)
  // Through a volatile pointer: a malloc and free the compiler could see through may be dropped.
  void* volatile block = std::malloc(1);
  std::free(block);
#endif
}

void releaseFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#elif defined(_WIN32)
  HeapCompact(GetProcessHeap(), 0);
#endif
}

}  // namespace ravo
