#pragma once
// Copying a received byte stream into an open file through a few buffers: while the file pool
// hashes and writes the filled ones in order, the connection reads into the free ones. So the I/O
// thread never waits for the disk or the digest, and the stream is still read only as fast as the
// disk takes it (a few buffers ahead), which keeps the sender at the disk's pace and memory
// bounded.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "api/byte_source.hpp"
#include "util/digest.hpp"

namespace ravo::api {

struct CopyOutcome {
  std::int64_t copied = 0;     // bytes in the file, on the disk, and in every digest
  std::string readError;       // the source broke off after `copied` bytes
  std::error_code writeError;  // the file took no more after `copied` bytes, or the flush failed
  bool tooLong = false;        // the source holds more than the limit; the excess is not copied
};

// Appends what `source` yields to `file` (unbuffered) and to each of `digests`, until the source
// ends or fails, a write fails, or more than `limit` bytes arrive, and flushes the file to the
// disk before it completes; what is on the disk leaves the page cache. The file and the digests are
// touched by the file pool until this completes; an exception of the source comes out once
// everything read before it is written (not flushed).
Task<CopyOutcome> copyToFile(ByteSource& source, std::FILE* file, std::vector<Digest*> digests,
                             std::int64_t limit = std::numeric_limits<std::int64_t>::max());

}  // namespace ravo::api
