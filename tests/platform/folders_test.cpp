/*
 * Checks where the platform helpers place application data and downloads, by steering them through
 * environment variables and, for downloads, a real user-dirs.dirs file in a temporary folder.
 * ScopedEnv records each old value before changing a variable, so later tests see the environment
 * as it was.
 */
#include "platform/folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace ravo {
namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // Undoing in reverse matters when a test sets one name more than once. APPDATA is saved first
    // with its original value and then as "/x/appdata", so the original has to be written back
    // last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AppDataDir, AppdataThenXdgDataHomeThenHome) {
  ScopedEnv env;
  env.set("APPDATA", "/x/appdata");
  env.set("XDG_DATA_HOME", "/x/data");
  env.set("HOME", "/x/home");
  EXPECT_EQ(appDataDir(), "/x/appdata/Ravo");
  // An empty value counts as unset, so the lookup moves on to XDG_DATA_HOME.
  env.set("APPDATA", "");
  EXPECT_EQ(appDataDir(), "/x/data/Ravo");
  env.set("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(appDataDir(), "/x/home/.local/share/Ravo");
  env.set("HOME", nullptr);
  EXPECT_EQ(appDataDir(), std::filesystem::temp_directory_path() / "Ravo");
}

TEST(DownloadsDir, TheXdgDownloadFolderElseHomeDownloads) {
  const auto home = std::filesystem::temp_directory_path() / "ravo-downloads-test";
  std::filesystem::create_directories(home / "config");
  ScopedEnv env;
  env.set("HOME", home.c_str());
  env.set("XDG_CONFIG_HOME", (home / "config").c_str());
  // No user-dirs.dirs exists yet, which exercises the fallback below HOME.
  EXPECT_EQ(downloadsDir(), home / "Downloads");
  std::ofstream(home / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Masaüstü\"\n"
                                                       "XDG_DOWNLOAD_DIR=\"$HOME/İndirilenler\"\n";
  EXPECT_EQ(downloadsDir(), home / "İndirilenler");
  env.set("HOME", nullptr);
  env.set("XDG_CONFIG_HOME", nullptr);
  // With neither variable set the result is a relative path.
  EXPECT_EQ(downloadsDir(), "Downloads");
  std::filesystem::remove_all(home);
}

TEST(Machine, ExecutableAndComputerName) {
  EXPECT_TRUE(exePath().is_absolute());
  EXPECT_EQ(exePath().filename(), "platform_tests");
  EXPECT_EQ(computerName().find('.'), std::string::npos);
}

}  // namespace
}  // namespace ravo
