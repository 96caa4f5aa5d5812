/*
 * Checks the text printed to pair a phone: the QR block, the banner around it, and what is left
 * out when a terminal or LAN address is absent. The block is tested by scanning it back as an
 * image, by looking at its modules, and by counting its colour sequences. One set of facts feeds
 * the expected addresses.
 */
#include "desktop/headless/terminal_pairing.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "terminal_qr_image.hpp"

namespace ravo {
namespace {

const PairingFacts kFacts{8775, "abcdefghjkmn", "192.168.1.20"};

TEST(TerminalPairing, TheCodeScansToExactlyThePairingAddress) {
  test::TempFolder scratch;
  const std::string block = pairingBlock(kFacts);
  EXPECT_EQ(test::decodeTerminalQr(block, scratch.path()),
            "QR-Code:http://192.168.1.20:8775/?k=abcdefghjkmn&p=1\n");
  // Quiet zone: the first two block lines are all white, and so is the last column.
  const auto modules = test::blockModules(block);
  // Stops the test before the loop below indexes rows 0 to 3 of a block that came out empty.
  ASSERT_GT(modules.size(), 8u);
  for (int row = 0; row < 4; ++row)
    for (bool dark : modules[row]) EXPECT_FALSE(dark);
  for (const auto& row : modules) EXPECT_FALSE(row.back());
}

TEST(TerminalPairing, EveryBlockLineSetsItsColoursAndResetsThem) {
  const std::string block = qrBlock("http://10.0.0.2:8775/?k=x&p=1");
  std::size_t lines = 0;
  // Stepping past each match lets the next search move on; the loops below count the same way.
  for (std::size_t at = 0; (at = block.find('\n', at)) != std::string::npos; ++at) ++lines;
  std::size_t coloured = 0;
  for (std::size_t at = 0; (at = block.find("\x1b[30;107m", at)) != std::string::npos; ++at)
    ++coloured;
  std::size_t reset = 0;
  // The reset must come directly before the line break, so that the colours do not run on into the
  // next line.
  for (std::size_t at = 0; (at = block.find("\x1b[0m\n", at)) != std::string::npos; ++at) ++reset;
  EXPECT_GT(lines, 10u);
  EXPECT_EQ(coloured, lines);
  EXPECT_EQ(reset, lines);
}

TEST(TerminalPairing, OutputThatIsNoTerminalCarriesNoKey) {
  const std::string banner = startBanner(kFacts, false);
  EXPECT_EQ(banner.find("abcdefghjkmn"), std::string::npos);
  EXPECT_EQ(banner.find("\x1b["), std::string::npos);
  EXPECT_NE(banner.find("http://192.168.1.20:8775/"), std::string::npos);
  EXPECT_NE(banner.find("ravo --pair"), std::string::npos);

  const std::string onTerminal = startBanner(kFacts, true);
  EXPECT_NE(onTerminal.find("http://127.0.0.1:8775/?pc=1&k=abcdefghjkmn"), std::string::npos);
  EXPECT_NE(onTerminal.find("http://192.168.1.20:8775/?k=abcdefghjkmn&p=1"), std::string::npos);
}

TEST(TerminalPairing, WithoutALanAddressThereIsNothingToScan) {
  // An empty address stands for a machine without a LAN address.
  const PairingFacts alone{8775, "abcdefghjkmn", ""};
  EXPECT_EQ(pairingBlock(alone).find("\x1b["), std::string::npos);
  EXPECT_EQ(startBanner(alone, false).find("ravo --pair"), std::string::npos);
}

}  // namespace
}  // namespace ravo
