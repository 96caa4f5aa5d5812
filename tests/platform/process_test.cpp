#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_folder.hpp"

namespace ravo {
namespace {

rlim_t softDescriptorLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// One test: the limit is process-wide and raised once.
// "ravo --quit" waits for the instance this way: an ended process counts as ended even while its
// parent has not collected it.
TEST(Process, WaitsForAnotherProcessToEnd) {
  EXPECT_FALSE(waitForProcessEnd(currentProcessId(), std::chrono::milliseconds(50)));
  const pid_t child = fork();
  if (child == 0) {
    usleep(200000);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  EXPECT_TRUE(waitForProcessEnd(static_cast<std::uint32_t>(child), std::chrono::seconds(5)));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(waitForProcessEnd(static_cast<std::uint32_t>(child), std::chrono::milliseconds(50)));
}

TEST(Process, RaisesTheDescriptorLimitAndStartsChildrenWithTheOriginal) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= 1024)
    GTEST_SKIP() << "hard limit too low";
  limit.rlim_cur = 1000;  // what the program would have been started with
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

  raiseDescriptorLimit();
  const rlim_t expected =
      limit.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(limit.rlim_max, 65536);
  EXPECT_EQ(softDescriptorLimit(), expected);

  test::TempFolder folder;
  const auto out = folder.path() / "limit.txt";
  ASSERT_TRUE(startDetached("/bin/sh", {"-c", "ulimit -n > '" + out.string() + ".part' && mv '" +
                                                  out.string() + ".part' '" + out.string() + "'"}));
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::string seen;
  std::ifstream(out) >> seen;
  EXPECT_EQ(seen, "1000");

  EXPECT_FALSE(startDetached(folder.path() / "missing-program", {}));
}

}  // namespace
}  // namespace ravo
