#pragma once
// Pairing a phone from a terminal: a machine without a screen shows the phone's pairing address
// as a QR code drawn with block characters.
#include <optional>
#include <string>
#include <string_view>

namespace ravo {

// "http://IP:PORT/?k=KEY&p=1": the address the phone opens to pair.
std::string pairingAddress(std::string_view ip, int port, std::string_view token);

// The QR code of `text`, two modules a line as half blocks, black on white with a quiet zone of
// four modules; the colours are explicit so that the code reads on dark terminals too. Empty
// when the text cannot be encoded.
std::string qrBlock(std::string_view text);

struct PairingFacts {
  int port = 0;
  std::string token;
  std::string lanIP;  // the best LAN address, "" when there is none
};

// What a start without a desktop prints. On a terminal: the PC view address, the pairing
// address and its QR code. Elsewhere (the journal of a service, a file) nothing that carries
// the key: both addresses without it and a line pointing at `ravo --pair`.
std::string startBanner(const PairingFacts& facts, bool terminal);

// What `ravo --pair` prints: the pairing address and its QR code.
std::string pairingBlock(const PairingFacts& facts);

}  // namespace ravo
