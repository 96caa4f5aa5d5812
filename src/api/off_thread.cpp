#include "api/off_thread.hpp"

namespace ravo::api {

boost::asio::thread_pool& blockingCallPool() {
  // Four threads: two firewall prompts at once still leave room for clipboard and balloons.
  static boost::asio::thread_pool pool(4);
  return pool;
}

boost::asio::thread_pool& fileWorkPool() {
  // A file being received keeps a thread busy for its write and one for each of its digests (one
  // or two): three to eight files arrive at once before one waits for another.
  static boost::asio::thread_pool pool(8);
  return pool;
}

}  // namespace ravo::api
