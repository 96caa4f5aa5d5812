#include "api/off_thread.hpp"

namespace ravo::api {

boost::asio::thread_pool& blockingCallPool() {
  // Four threads: two firewall prompts at once still leave room for clipboard and balloons.
  static boost::asio::thread_pool pool(4);
  return pool;
}

}  // namespace ravo::api
