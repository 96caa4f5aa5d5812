/*
 * Pins down the key, the JSON form of the configuration and the store that keeps it on disk.
 * Encoding is compared byte for byte; decoding forgives single bad values but wants the whole to
 * be an object. The store tests work in a temporary folder: load() fills in what is missing or
 * unusable and writes the result back, update() changes the values in memory, and save() returns
 * false and leaves the file as it was when it cannot write.
 */
#include "app/config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "support/temp_folder.hpp"
#include "util/json.hpp"
#include "util/token.hpp"

namespace ravo {
namespace {

using test::readText;
using test::TempFolder;

// The length test also rules out the empty string, which find_first_not_of alone would accept.
bool isKey(const std::string& token) {
  return token.size() == 12 && token.find_first_not_of(kTokenAlphabet) == std::string::npos;
}

TEST(Token, EveryByteMapsOntoTheAlphabet) {
  // The index is the byte modulo the 31 characters: 0 and 31 give the first one, a; 30 and 61 give
  // the last one, 9; and 255 is 8 * 31 + 7, which gives h.
  const std::uint8_t bytes[] = {0, 30, 31, 255, 61, 62};
  EXPECT_EQ(tokenFromBytes(bytes), "a9ah9a");
  EXPECT_TRUE(isKey(randToken(12)));
  EXPECT_NE(randToken(12), randToken(12));
}

TEST(ConfigFile, ExactBytes) {
  Config config;
  config.Token = "abc<def>&";
  config.Port = 9000;
  config.Host = "masa\u2028üstü";
  config.WatchPCClip = false;
  config.SaveDir = R"(C:\Users\Ayşe\Downloads\Ravo)";
  config.FirewallFor = "declined:/opt/ravo";
  config.FirstRunDone = true;
  // The characters <, > and & and the separator U+2028 are written as escapes, while other letters
  // such as ü and ş stay as UTF-8. The key order is fixed, and no line break follows the closing
  // brace.
  EXPECT_EQ(encodeConfig(config),
            "{\n"
            "  \"token\": \"abc\\u003cdef\\u003e\\u0026\",\n"
            "  \"port\": 9000,\n"
            "  \"host\": \"masa\\u2028üstü\",\n"
            "  \"autoClipToPC\": true,\n"
            "  \"watchPCClip\": false,\n"
            "  \"notify\": true,\n"
            "  \"saveDir\": \"C:\\\\Users\\\\Ayşe\\\\Downloads\\\\Ravo\",\n"
            "  \"firewallFor\": \"declined:/opt/ravo\",\n"
            "  \"sendToDone\": \"\",\n"
            "  \"firstRunDone\": true\n"
            "}");
  // Comparing the two encodings covers every key at once.
  const Config back = decodeConfig(encodeConfig(config)).value();
  EXPECT_EQ(encodeConfig(back), encodeConfig(config));
}

TEST(ConfigFile, DecodingTakesWhatItCanAndLeavesTheRest) {
  struct Case {
    const char* file;
    int port;
    const char* host;
    bool notify;
  };
  // A value of the wrong kind leaves that one field at its default and the others still count. Key
  // names match in any case. A port must be written as a plain integer, so even 1e3 is refused,
  // and 4294967296, which is 2^32, does not fit a 32-bit int.
  const Case cases[] = {
      {R"({"port": 9000, "host": "pc1", "notify": false})", 9000, "pc1", false},
      {R"({"port": "abc", "host": "pc1", "notify": false})", 8775, "pc1", false},
      {R"({"Port": 9001, "HOST": "pc2", "NoTiFy": false})", 9001, "pc2", false},
      {R"({"port": 8775.5, "host": 7})", 8775, "ravo", true},
      {R"({"port": 1e3})", 8775, "ravo", true},
      {R"({"port": 4294967296, "notify": "no"})", 8775, "ravo", true},
      {R"({"port": -5, "host": null})", -5, "ravo", true},  // the range is checked at load
  };
  for (const Case& c : cases) {
    const Config config = decodeConfig(c.file).value();
    EXPECT_EQ(config.Port, c.port) << c.file;
    EXPECT_EQ(config.Host, c.host) << c.file;
    EXPECT_EQ(config.Notify, c.notify) << c.file;
    EXPECT_TRUE(config.AutoClipToPC) << c.file;
    // Decoding leaves a missing token empty; making a new key is left to load().
    EXPECT_TRUE(config.Token.empty()) << c.file;
  }
  // Cut-off text, an array and an empty file give no configuration at all, which load() can tell
  // apart from an object with poor values.
  for (const char* notAnObject : {R"({"port": 9000, "host": "pc1",)", R"([{"port": 9000}])", ""})
    EXPECT_FALSE(decodeConfig(notAnObject)) << notAnObject;
}

class ConfigStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path dataDir() const { return root.path() / "appdata" / "Ravo"; }
  std::filesystem::path downloads() const { return root.path() / "Downloads"; }

  // Each call writes the given text as config.json and reads it with a new store, so only the
  // folder carries over. Afterwards config.json holds what load() wrote back, not the text passed
  // in.
  Config loadWith(const char* file) {
    std::filesystem::create_directories(dataDir());
    std::ofstream(dataDir() / "config.json", std::ios::binary) << file;
    ConfigStore store(dataDir(), downloads());
    store.load();
    return store.get();
  }

  TempFolder root;
};

TEST_F(ConfigStoreTest, FirstStartCreatesFoldersAndFile) {
  ConfigStore store(dataDir(), downloads());
  store.load();
  const Config config = store.get();
  EXPECT_TRUE(isKey(config.Token));
  EXPECT_EQ(config.Port, 8775);
  EXPECT_EQ(config.Host, "ravo");
  EXPECT_EQ(config.SaveDir, (downloads() / "Ravo").string());
  EXPECT_TRUE(std::filesystem::is_directory(downloads() / "Ravo" / "Gelenler"));
  EXPECT_TRUE(std::filesystem::is_directory(downloads() / "Ravo" / "Giden"));

  EXPECT_EQ(store.configPath(), dataDir() / "config.json");
  // load() has already saved the generated key; otherwise the next start would make another one.
  EXPECT_EQ(readText(store.configPath()), encodeConfig(config));
  struct stat st {};
  ASSERT_EQ(::stat(store.configPath().c_str(), &st), 0);
  // The file holds the key, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(dataDir() / "config.json.tmp"));
}

TEST_F(ConfigStoreTest, LoadingCompletesEmptyValuesAndKeepsTheRest) {
  // A port of 0 and empty strings count as missing, just like absent keys.
  Config config = loadWith(R"({"port": 0, "token": "", "host": "", "saveDir": ""})");
  EXPECT_EQ(config.Port, 8775);
  EXPECT_TRUE(isKey(config.Token));
  EXPECT_EQ(config.Host, "ravo");
  EXPECT_EQ(config.SaveDir, (downloads() / "Ravo").string());

  const auto saveDir = root.path() / "elsewhere";
  const std::string file = R"({"token": "mykey", "watchPCClip": false, "saveDir": ")" +
                           saveDir.string() + R"(", "firstRunDone": true, "extra": 1})";
  config = loadWith(file.c_str());
  EXPECT_EQ(config.Token, "mykey");
  EXPECT_FALSE(config.WatchPCClip);
  EXPECT_TRUE(config.FirstRunDone);
  EXPECT_TRUE(std::filesystem::is_directory(saveDir / "Gelenler"));
  // The file is rewritten normalised: ten keys, the unknown one dropped.
  EXPECT_EQ(readText(dataDir() / "config.json"), encodeConfig(config));

  // A port that it or the HTTPS port next to it cannot use is treated as missing.
  for (const char* port : {"70000", "65535", "-5", "0"}) {
    // 65535 is refused because the port next to it would be 65536, which does not exist.
    const std::string file = std::string(R"({"token": "k", "port": )") + port + "}";
    EXPECT_EQ(loadWith(file.c_str()).Port, 8775) << port;
  }
  // The limits themselves are usable: 65534 leaves 65535 for HTTPS, and 1 is the lowest port.
  EXPECT_EQ(loadWith(R"({"token": "k", "port": 65534})").Port, 65534);
  EXPECT_EQ(loadWith(R"({"token": "k", "port": 1})").Port, 1);
}

// Matches by prefix, as the rest of a kept file's name is not known to the test.
std::vector<std::string> keptAside(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("config.json.bad-")) names.push_back(name);
  }
  return names;
}

TEST_F(ConfigStoreTest, ABrokenFileIsKeptAsideAndALockedOneNeverReplaced) {
  const char* broken = R"({"token": "mykey", "port": 9000,)";
  Config config = loadWith(broken);
  EXPECT_TRUE(isKey(config.Token)) << "a broken file gives a new key";
  EXPECT_EQ(config.Port, 8775);
  const auto kept = keptAside(dataDir());
  ASSERT_EQ(kept.size(), 1u);
  // The user's text must survive unchanged under the new name, since config.json now holds
  // defaults and a new key.
  EXPECT_EQ(readText(dataDir() / kept[0]), broken);
  EXPECT_EQ(readText(dataDir() / "config.json"), encodeConfig(config));

  // A file that cannot be read (here a folder in its place) is not written over.
  std::filesystem::remove(dataDir() / "config.json");
  // Opening a folder as a file fails differently from finding no file, and load() must not treat
  // it as a first start.
  std::filesystem::create_directory(dataDir() / "config.json");
  ConfigStore locked(dataDir(), downloads());
  locked.load();
  EXPECT_TRUE(isKey(locked.get().Token));
  // Memory holds only defaults and a fresh key here, so saving would replace settings that merely
  // could not be read. The store therefore refuses for as long as it lives with that failed load.
  EXPECT_FALSE(locked.save());
  EXPECT_TRUE(std::filesystem::is_directory(dataDir() / "config.json"));
  // The count is still the one from the broken file above: an unreadable file is not moved aside
  // either.
  EXPECT_EQ(keptAside(dataDir()).size(), 1u);
}

TEST_F(ConfigStoreTest, FailedSaveKeepsTheOldFile) {
  ConfigStore store(dataDir(), downloads());
  store.load();
  const std::string before = readText(store.configPath());
  // A folder under the temporary file's name makes writing that file fail, so save() stops before
  // it reaches config.json.
  std::filesystem::create_directory(dataDir() / "config.json.tmp");
  store.update([](Config& config) { config.Token = "replaced"; });
  EXPECT_FALSE(store.save());
  EXPECT_EQ(readText(store.configPath()), before);

  std::filesystem::remove(dataDir() / "config.json.tmp");
  // The change stayed in memory through the failed save, so the same store can write it once the
  // way is free.
  EXPECT_TRUE(store.save());
  EXPECT_EQ(decodeConfig(readText(store.configPath()))->Token, "replaced");
}

TEST_F(ConfigStoreTest, ConcurrentSavesLeaveTheLatestRecord) {
  ConfigStore store(dataDir(), downloads());
  store.load();
  std::vector<std::thread> writers;
  // The values differ for each thread and round, for example 307 for thread 3 in round 7, so a
  // stale record cannot pass for the latest one.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&store, t] {
      for (int i = 0; i < 8; ++i) {
        store.update([&](Config& config) { config.SendToDone = std::to_string(t * 100 + i); });
        store.save();
      }
    });
  }
  for (auto& writer : writers) writer.join();
  // Which thread comes last is open, so the file is compared with memory and not with a fixed
  // value. If a save could write an older copy after a newer one, the two would differ.
  EXPECT_EQ(readText(store.configPath()), encodeConfig(store.get()));
}

}  // namespace
}  // namespace ravo
