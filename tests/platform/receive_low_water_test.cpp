#include "platform/receive_low_water.hpp"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ravo {
namespace {

#ifdef __linux__
int receiveBuffer(int fd) {
  int size = 0;
  socklen_t length = sizeof size;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length);
  return size;
}

// A mark beyond what the buffer holds would make the system grow the buffer and clamp the
// advertised window to the mark: a long link's sender then gets one mark per round trip.
TEST(ReceiveLowWater, StaysWithinTheBufferAndNeverResizesIt) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  const int before = receiveBuffer(fd);
  const std::size_t mark = setReceiveLowWater(fd, 64 * static_cast<std::size_t>(before));
  EXPECT_EQ(receiveBuffer(fd), before);
  EXPECT_GT(mark, 1u);
  EXPECT_LE(mark, static_cast<std::size_t>(before) / 4);
  EXPECT_EQ(setReceiveLowWater(fd, 100), 100u);
  EXPECT_EQ(setReceiveLowWater(fd, 1), 1u);
  ::close(fd);
}
#endif

}  // namespace
}  // namespace ravo
