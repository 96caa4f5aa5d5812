// A start without a graphical session on a machine with a LAN address: in a terminal the
// pairing code is drawn there; elsewhere (a file, a service's journal) no key is printed, and
// "--pair" in a terminal shows the code of the instance that runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/terminal_qr_image.hpp"
#include "support/ravo_process.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

// Runs its command in a pseudo-terminal and copies what it shows to standard output.
const std::vector<std::string> kInTerminal = {"python3", "-c",
                                              "import pty,sys; pty.spawn(sys.argv[1:])"};

class TerminalStart : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A LAN the namespace keeps to itself: a pair of virtual links, one end addressed.
    ASSERT_EQ(std::system("ip link add rv0 type veth peer name rv1 && "
                          "ip addr add 192.168.213.5/24 dev rv0 && ip link set rv0 up && "
                          "ip link set rv1 up"),
              0);
  }
  static void TearDownTestSuite() { std::system("ip link del rv0"); }

  std::string pairing(const RavoProcess& ravo) const {
    return "http://192.168.213.5:" + std::to_string(ravo.port) + "/?k=" + RavoProcess::kToken +
           "&p=1";
  }
  static bool eventually(const std::function<bool()>& holds) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end && !holds()) std::this_thread::sleep_for(50ms);
    return holds();
  }
};

TEST_F(TerminalStart, InATerminalTheCodeScansToThePairingAddress) {
  RavoProcess ravo;
  ravo.launcher = kInTerminal;
  ASSERT_TRUE(ravo.start({}));
  ASSERT_TRUE(eventually([&] {
    return ravo.output().find("Eşleştirme adresi") != std::string::npos;
  })) << ravo.output();
  EXPECT_EQ(decodeTerminalQr(ravo.output(), ravo.root()), "QR-Code:" + pairing(ravo) + "\n");
  EXPECT_NE(ravo.output().find("http://127.0.0.1:" + std::to_string(ravo.port) +
                               "/?pc=1&k=" + RavoProcess::kToken),
            std::string::npos);
}

TEST_F(TerminalStart, OutputToAFileCarriesNoKeyAndPairReadsTheRunningInstance) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start({}));
  ASSERT_TRUE(eventually([&] { return ravo.output().find("ravo --pair") != std::string::npos; }))
      << ravo.output();
  EXPECT_EQ(ravo.output().find(RavoProcess::kToken), std::string::npos) << ravo.output();
  EXPECT_NE(ravo.output().find("http://192.168.213.5:" + std::to_string(ravo.port) + "/"),
            std::string::npos);

  ravo.launcher = kInTerminal;  // the terminal's own status: the code is what counts
  ravo.runToEnd({"--pair"}, "pair");
  EXPECT_EQ(decodeTerminalQr(ravo.output("pair"), ravo.root()), "QR-Code:" + pairing(ravo) + "\n");
  EXPECT_EQ(ravo.stop(), 0);

  // With nothing running there is nothing to show.
  ravo.launcher.clear();
  EXPECT_EQ(ravo.runToEnd({"--pair"}, "alone"), 1);
  EXPECT_NE(ravo.errors("alone").find("Ravo çalışmıyor"), std::string::npos)
      << ravo.errors("alone");
}

}  // namespace
}  // namespace ravo::test
