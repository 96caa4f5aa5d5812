#include "desktop/headless/terminal_pairing.hpp"

#include <qrencode.h>

#include <memory>

namespace ravo {
namespace {

constexpr int kQuietZone = 4;
// Black characters on a bright white ground, whatever the terminal's own colours.
constexpr std::string_view kBlackOnWhite = "\x1b[30;107m";
constexpr std::string_view kResetColours = "\x1b[0m";

std::string localAddress(int port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::string noAddressLine() {
  return "Bu bilgisayarda telefonun ulaşabileceği bir ağ adresi bulunamadı.\n";
}

}  // namespace

std::string pairingAddress(std::string_view ip, int port, std::string_view token) {
  return "http://" + std::string(ip) + ":" + std::to_string(port) + "/?k=" + std::string(token) +
         "&p=1";
}

std::string qrBlock(std::string_view text) {
  const std::string input(text);
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  if (!code) return {};
  const int width = code->width;
  const int size = width + 2 * kQuietZone;
  const auto dark = [&](int row, int column) {
    row -= kQuietZone;
    column -= kQuietZone;
    if (row < 0 || column < 0 || row >= width || column >= width) return false;
    return (code->data[row * width + column] & 1) != 0;
  };
  std::string out;
  for (int row = 0; row < size; row += 2) {
    out += kBlackOnWhite;
    for (int column = 0; column < size; ++column) {
      const bool top = dark(row, column);
      const bool bottom = row + 1 < size && dark(row + 1, column);
      out += top ? (bottom ? "█" : "▀") : (bottom ? "▄" : " ");
    }
    out += kResetColours;
    out += '\n';
  }
  return out;
}

std::string pairingBlock(const PairingFacts& facts) {
  if (facts.lanIP.empty()) return noAddressLine();
  const std::string address = pairingAddress(facts.lanIP, facts.port, facts.token);
  return "Telefonla eşleştirmek için bu kodu telefonun kamerasıyla okutun:\n\n" + qrBlock(address) +
         "\nEşleştirme adresi: " + address + "\n";
}

std::string startBanner(const PairingFacts& facts, bool terminal) {
  if (terminal) {
    return "PC görünümü: " + localAddress(facts.port) + "?pc=1&k=" + facts.token + "\n" +
           pairingBlock(facts);
  }
  std::string out = "PC görünümü: " + localAddress(facts.port) + "\n";
  if (facts.lanIP.empty()) return out + noAddressLine();
  return out + "Telefon adresi: http://" + facts.lanIP + ":" + std::to_string(facts.port) + "/\n" +
         "Eşleştirme kodunu görmek için bir terminalde \"ravo --pair\" çalıştırın.\n";
}

}  // namespace ravo
