#include "platform/console.hpp"

#include <cstdio>

namespace ravo {

bool writeToConsole(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0;
}

}  // namespace ravo
