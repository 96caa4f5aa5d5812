// kill -9 at random moments of a burst of uploads, texts and settings changes, and a full disk
// under the history: at the next start nothing is lost or half-written.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <atomic>
#include <random>
#include <set>

#include "fault_support.hpp"

namespace ravo::test {
namespace {

// A history write copies the items, encodes and writes them, then flushes them to disk: its
// file's modification time (the last byte written, before the flush) is less than this after the
// copy, and a saved file gets its item less than this after its rename, even on a loaded machine.
// A flush may take seconds when the disk is busy, so a write's start is judged from its file,
// not from the clock at the kill.
constexpr auto kCopyLead = std::chrono::milliseconds(1500);

// "u<run>-<worker>-<n>-<size>.bin": every upload names its own size.
std::uintmax_t sizeInName(const std::string& name) {
  const auto dash = name.rfind('-');
  return std::strtoull(name.c_str() + dash + 1, nullptr, 10);
}

struct stat statOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info;
}

std::chrono::system_clock::time_point systemTime(const timespec& time) {
  return std::chrono::system_clock::time_point(std::chrono::seconds(time.tv_sec) +
                                               std::chrono::nanoseconds(time.tv_nsec));
}

struct Burst {
  std::atomic<bool> stop = false;
  std::atomic<int> uploadsStarted = 0;
  std::vector<std::jthread> workers;
};

void startBurst(RavoProcess& ravo, Burst& burst, int run, unsigned seed) {
  for (int w = 0; w < 3; ++w) {
    burst.workers.emplace_back([&ravo, &burst, run, w, seed] {
      std::mt19937 random(seed + w);
      for (int n = 0; !burst.stop; ++n) {
        const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 6 << 20)(random);
        const std::string name = "u" + std::to_string(run) + "-" + std::to_string(w) + "-" +
                                 std::to_string(n) + "-" + std::to_string(size) + ".bin";
        const auto source = writePattern(ravo.root() / "client" / name, size, n);
        ++burst.uploadsStarted;
        // Slowed down, so that the crash meets uploads half-way.
        ravo.curl({"--interface", kPhoneAddress, "--limit-rate", "30M", "-F",
                   "f=@" + source.string(), ravo.keyed("/api/upload")});
        fs::remove(source);
      }
    });
  }
  burst.workers.emplace_back([&ravo, &burst, run] {
    for (int n = 0; !burst.stop; ++n) {
      ravo.curl({"--interface", kPhoneAddress, "-H", "Content-Type: application/json", "--data",
                 R"({"text":"text )" + std::to_string(run) + "-" + std::to_string(n) + "\"}",
                 ravo.keyed("/api/text")});
    }
  });
  burst.workers.emplace_back([&ravo, &burst] {
    for (int n = 0; !burst.stop; ++n) {
      ravo.curl({"-H", "Content-Type: application/json", "--data",
                 std::string(R"({"notify":)") + (n % 2 ? "true" : "false") + "}",
                 ravo.keyed("/api/settings")});
    }
  });
}

TEST(Crash, KillNineDuringABurstLosesNothingWritten) {
  RavoProcess ravo;
  const fs::path incoming = ravo.saveDir() / "Gelenler";
  std::mt19937 random(20261230);
  int uploadsStarted = 0, itemsChecked = 0;
  std::set<std::string> withoutItem, leftovers;  // of earlier runs too
  constexpr int kRuns = 10;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_TRUE(ravo.start()) << ravo.errors();
    // Each start removes only leftovers older than an hour: the ones found so far stay.
    {
      Burst burst;
      startBurst(ravo, burst, run, random());
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(300, 8000)(random)));
      ravo.crash();
      burst.stop = true;
      burst.workers.clear();
      uploadsStarted += burst.uploadsStarted;
    }
    const auto config = jsonFile(ravo.dataDir() / "config.json");
    ASSERT_TRUE(config && config->is_object()) << readText(ravo.dataDir() / "config.json");
    const auto history = jsonFile(ravo.dataDir() / "items.json");
    ASSERT_TRUE(history || !fs::exists(ravo.dataDir() / "items.json"))
        << readText(ravo.dataDir() / "items.json");

    std::set<std::string> named;
    std::optional<std::chrono::system_clock::time_point> historyWritten;
    if (history) {
      historyWritten = systemTime(statOf(ravo.dataDir() / "items.json").st_mtim);
      for (const auto& value : history->as_array()) {
        const auto& item = value.as_object();
        if (item.at("kind") != "file") continue;
        const std::string path(item.at("path").as_string());
        const std::string name(item.at("name").as_string());
        ASSERT_TRUE(fs::exists(path)) << path;
        EXPECT_EQ(fs::file_size(path), sizeInName(name)) << name;
        EXPECT_EQ(item.at("size").as_int64(), static_cast<std::int64_t>(sizeInName(name)));
        named.insert(name);
        ++itemsChecked;
      }
    }
    for (const auto& [name, size] : filesIn(incoming)) {
      if (name.starts_with(kPartPrefix)) {
        leftovers.insert(name);
        continue;
      }
      // Only complete files have a final name.
      EXPECT_EQ(size, sizeInName(name)) << name;
      if (named.contains(name) || !withoutItem.insert(name).second) continue;
      // A file without an item got its name (its rename sets the status-change time) after the
      // last history write that the crash let finish had copied the items.
      if (historyWritten) {
        EXPECT_GT(systemTime(statOf(incoming / name).st_ctim), *historyWritten - kCopyLead) << name;
      }
    }
  }
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  EXPECT_EQ(ravo.log().find("unreadable"), std::string::npos) << ravo.log();
  std::cout << "crashes " << kRuns << ", uploads started " << uploadsStarted
            << ", file items checked " << itemsChecked << ", temporary files left "
            << leftovers.size() << ", files newer than the last write " << withoutItem.size()
            << "\n";
}

// The data folder on a small file system of its own, in a mount namespace of this test.
class FullDataDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    const std::string config = readText(ravo.dataDir() / "config.json");
    ASSERT_EQ(mount("tmpfs", ravo.dataDir().c_str(), "tmpfs", 0, "size=1m"), 0);
    writeText(ravo.dataDir() / "config.json", config);
    ASSERT_TRUE(ravo.start()) << ravo.errors();
  }
  void TearDown() override {
    ravo.stop();
    umount(ravo.dataDir().c_str());
  }
  void postText(const std::string& text) {
    EXPECT_EQ(ravo.curl({"--interface", kPhoneAddress, "-H", "Content-Type: application/json",
                         "--data", R"({"text":")" + text + "\"}", ravo.keyed("/api/text")})
                  .status,
              200);
  }
  std::size_t storedTexts() {
    const auto history = jsonFile(ravo.dataDir() / "items.json");
    return history ? history->as_array().size() : 0;
  }

  RavoProcess ravo;
};

TEST_F(FullDataDisk, AFailedHistoryWriteKeepsTheOldFileAndIsRetried) {
  postText("before");
  ASSERT_TRUE(eventually([&] { return storedTexts() == 1; }));
  const std::string before = readText(ravo.dataDir() / "items.json");

  // Fill the file system to the last byte.
  {
    std::ofstream filler(ravo.dataDir() / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'f');
    while (filler.write(block.data(), block.size())) {
    }
  }
  // Each change a write of its own, each failing.
  for (int i = 0; i < 3; ++i) {
    postText("while full " + std::to_string(i) + std::string(5000, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }
  EXPECT_EQ(readText(ravo.dataDir() / "items.json"), before);
  EXPECT_FALSE(fs::exists(ravo.dataDir() / "items.json.tmp"));

  fs::remove(ravo.dataDir() / "filler");
  postText("after");
  EXPECT_TRUE(eventually([&] { return storedTexts() == 5; }));
  const std::string log = ravo.log();
  const auto first = log.find("items.json could not be written");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("items.json could not be written", first + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace ravo::test
