#include "platform/send_file.hpp"

#ifndef _WIN32
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cerrno>
#endif

namespace ravo {

std::optional<std::size_t> sendFileChunk(std::intptr_t socket, std::intptr_t file,
                                         std::uint64_t offset, std::size_t count,
                                         std::error_code& ec) {
#ifdef _WIN32
  (void)socket, (void)file, (void)offset, (void)count, (void)ec;
  return std::nullopt;
#else
  off_t at = static_cast<off_t>(offset);
  for (;;) {
    const ssize_t sent = ::sendfile(static_cast<int>(socket), static_cast<int>(file), &at, count);
    if (sent >= 0) {
      ec.clear();
      return static_cast<std::size_t>(sent);
    }
    if (errno == EINTR) continue;
    ec = std::error_code(errno == EAGAIN ? EWOULDBLOCK : errno, std::generic_category());
    return 0;
  }
#endif
}

std::size_t sendAheadOfFile(std::intptr_t socket, std::span<const char> bytes) {
#ifdef _WIN32
  (void)socket, (void)bytes;
  return 0;
#else
  for (;;) {
    const ssize_t sent =
        ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_MORE | MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    if (errno != EINTR) return 0;
  }
#endif
}

}  // namespace ravo
