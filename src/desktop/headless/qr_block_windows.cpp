// The Windows program is windowed: there is no terminal to draw a code on, and the PC view
// shows the pairing code.
#include "desktop/headless/terminal_pairing.hpp"

namespace ravo {

std::string qrBlock(std::string_view) {
  return {};
}

}  // namespace ravo
