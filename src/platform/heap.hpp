#pragma once
// The C heap of a program that runs for weeks: bursts of connections must not leave their memory
// resident once they are over.

namespace ravo {

// Bounds the allocator's per-thread arenas: each arena keeps the memory freed into it, so more
// arenas than threads that allocate only hold more. Call before the threads start.
void limitHeapArenas(int arenas);

// Makes the calling thread take its arena now: the allocator gives a thread its arena at the
// thread's first allocation, and once the bound is reached later threads share the arenas that
// exist. A thread that must not share (an I/O thread) claims its own before others can.
void claimHeapArena();

// Hands pages that the heap holds free back to the system (a burst of requests is over).
void releaseFreeHeap();

}  // namespace ravo
