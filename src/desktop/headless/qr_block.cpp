// The terminal's QR code, drawn from libqrencode's modules.
#include <qrencode.h>

#include <memory>

#include "desktop/headless/terminal_pairing.hpp"

namespace ravo {
namespace {

constexpr int kQuietZone = 4;
// Black characters on a bright white ground, whatever the terminal's own colours.
constexpr std::string_view kBlackOnWhite = "\x1b[30;107m";
constexpr std::string_view kResetColours = "\x1b[0m";

}  // namespace

std::string qrBlock(std::string_view text) {
  const std::string input(text);
  // Version 0 lets the library pick the smallest symbol that holds the text; the pointer frees it
  // on every return.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  const int width = code->width;
  const int size = width + 2 * kQuietZone;
  const auto dark = [&](int row, int column) {
    row -= kQuietZone;
    column -= kQuietZone;
    // The margin counts as light, so the drawing loop needs no case for the border.
    if (row < 0 || column < 0 || row >= width || column >= width) return false;
    return (code->data[row * width + column] & 1) != 0;
  };
  std::string out;
  for (int row = 0; row < size; row += 2) {
    out += kBlackOnWhite;
    for (int column = 0; column < size; ++column) {
      const bool top = dark(row, column);
      // A symbol's width is odd, so the last line has no lower row: width 21 gives size 29 and 15
      // lines, the last drawing row 28 alone.
      const bool bottom = row + 1 < size && dark(row + 1, column);
      out += top ? (bottom ? "█" : "▀") : (bottom ? "▄" : " ");
    }
    out += kResetColours;
    out += '\n';
  }
  return out;
}

}  // namespace ravo
