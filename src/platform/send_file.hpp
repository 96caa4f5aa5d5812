#pragma once
// Zero-copy sending of file bytes to a socket, where the system has it.
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>

namespace ravo {

// Sends up to `count` bytes of the file at `offset` on a non-blocking socket. Returns the bytes
// sent (0 with `ec` set to would_block when the socket is full), or nullopt when the system has
// no such call and the caller must copy through a buffer.
std::optional<std::size_t> sendFileChunk(std::intptr_t socket, std::intptr_t file,
                                         std::uint64_t offset, std::size_t count,
                                         std::error_code& ec);

// Queues `bytes` on a non-blocking socket with "more follows": the system holds them for the
// next send (sendFileChunk's) instead of sending a packet of their own. Returns how many it took;
// the rest (all of it where the system cannot hold, or on any error) the caller writes as usual,
// and that write reports the error.
std::size_t sendAheadOfFile(std::intptr_t socket, std::span<const char> bytes);

}  // namespace ravo
