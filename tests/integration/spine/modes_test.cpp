// The command-line modes that packages and users call besides starting: version, help, quit.
#include <gtest/gtest.h>

#include "support/ravo_process.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

TEST(Modes, VersionAndHelpPrintAndTouchNothing) {
  RavoProcess ravo;
  EXPECT_EQ(ravo.runToEnd({"--version"}, "version"), 0);
  EXPECT_EQ(ravo.output("version"), "Ravo " RAVO_VERSION "\n");
  EXPECT_EQ(ravo.runToEnd({"--help"}, "help"), 0);
  const std::string help = ravo.output("help");
  EXPECT_TRUE(help.starts_with("Ravo " RAVO_VERSION "\n")) << help;
  for (const char* option :
       {"--tray", "--send", "--quit", "--firewall", "--firewall-remove", "--version", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_FALSE(std::filesystem::exists(ravo.dataDir() / "ravo.log"));
}

TEST(Modes, QuitEndsTheRunningInstanceWithItsHistoryWritten) {
  RavoProcess ravo;
  EXPECT_EQ(ravo.runToEnd({"--quit"}, "nothing-runs"), 2);

  ASSERT_TRUE(ravo.start());
  // Right before the quit, so only the Exit path (not the delayed write) can have saved it.
  ASSERT_EQ(ravo.curl({"-d", R"({"text":"son metin"})", ravo.keyed("/api/text")}).status, 200);
  EXPECT_EQ(ravo.runToEnd({"--quit"}, "quit", 15s), 0) << ravo.errors("quit");
  EXPECT_EQ(ravo.curl({ravo.url("/api/ping")}).status, 0) << "the instance has ended";
  EXPECT_NE(readText(ravo.dataDir() / "items.json").find("son metin"), std::string::npos);
  EXPECT_EQ(ravo.stop(), 0);
}

}  // namespace
}  // namespace ravo::test
