#pragma once
// Making what was written to an open file durable, letting its cached pages go once they are,
// and cutting it back, for files that are filled in checkpoints (received files, resumable
// uploads).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ravo {

// Opens an existing file for reading and writing without truncating it; null with `ec` set.
std::FILE* openForUpdate(const std::filesystem::path& path, std::error_code& ec);

// Flushes the stream and asks the system to put the file's data on the disk.
std::error_code flushToDisk(std::FILE* file);

// Asks the system to put the file's data on the disk, like flushToDisk, but leaves the stream
// alone (it must be unbuffered), so that it may run on another thread while writes go on: what
// it made durable is then not left for the last flush. Its error must not be dropped: the system
// reports a failed write-out once, to whichever flush comes first.
std::error_code flushWritten(std::FILE* file);

// Where the stream's next write goes.
std::uint64_t filePosition(std::FILE* file);

// Lets the system drop the cached pages of the file's first `size` bytes, which must be on the
// disk already: a received file is not read back soon, and a multi-gigabyte upload would otherwise
// push the rest of the machine's page cache out; the pages it hands back are the ones its next
// writes take, still warm. Pages written since the flush stay out of the range: the system would
// answer each that it cannot drop by draining every processor's page lists.
void releaseCached(std::FILE* file, std::uint64_t size);

// Sets the file's size to `size`, dropping what lies beyond.
std::error_code truncateTo(std::FILE* file, std::uint64_t size);

}  // namespace ravo
