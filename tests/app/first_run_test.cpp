/*
 * Checks what a program start does with the autostart entry, given the FirstRunDone flag and the
 * entry found on the desktop. Without the flag the entry is written and the flag set; with it,
 * only an entry naming another path is rewritten.
 */
#include "app/first_run.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/fake/fake_desktop.hpp"

namespace ravo {
namespace {

class FirstRun : public ::testing::Test {
 protected:
  FirstRun()
      : folder_(std::filesystem::temp_directory_path() /
                ("ravo-first-run-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  ~FirstRun() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(FirstRun, TheFirstStartWritesTheEntryOnceAndRecordsIt) {
  ConfigStore config(folder_, folder_ / "downloads");
  config.load();
  FakeDesktop desktop;
  ensureAutostartFirstRun(config, desktop, "/opt/ravo/ravo");
  EXPECT_EQ(desktop.calls(), (std::vector<std::string>{"setAutostart on"}));
  EXPECT_TRUE(config.get().FirstRunDone);
}

TEST_F(FirstRun, LaterStartsRepointAMovedEntryAndKeepAnAbsentOneAbsent) {
  const struct {
    std::string value;
    bool rewritten;
  } cases[] = {
      {"\"/opt/ravo/ravo\" --tray", false}, {"\"/old/place/ravo\" --tray", true}, {"", false}};
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so load() finds the whole file.
    // Opening it also discards what the previous round left there.
    std::ofstream(folder_ / "config.json") << R"({"firstRunDone": true})";
    ConfigStore config(folder_, folder_ / "downloads");
    config.load();
    FakeDesktop desktop;
    desktop.autostart = c.value;
    ensureAutostartFirstRun(config, desktop, "/opt/ravo/ravo");
    std::vector<std::string> expected;
    if (c.rewritten) expected.push_back("setAutostart on");
    EXPECT_EQ(desktop.calls(), expected) << c.value;
  }
}

}  // namespace
}  // namespace ravo
