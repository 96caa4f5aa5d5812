/*
 * Builds the texts that tell the user where the PC view is and how a phone pairs. The functions
 * only return strings and leave printing to the caller; startBanner reuses pairingBlock on a
 * terminal, and both fall back to the same sentence when there is no LAN address.
 */
#include "desktop/headless/terminal_pairing.hpp"

namespace ravo {
namespace {

std::string localAddress(int port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::string noAddressLine() {
  return "Bu bilgisayarda telefonun ulaşabileceği bir ağ adresi bulunamadı.\n";
}

}  // namespace

// The token is inserted as it is, so it must consist of characters that may stand in a query.
std::string pairingAddress(std::string_view ip, int port, std::string_view token) {
  return "http://" + std::string(ip) + ":" + std::to_string(port) + "/?k=" + std::string(token) +
         "&p=1";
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
