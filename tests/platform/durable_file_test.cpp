#include "platform/durable_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/utf8_path.hpp"

namespace ravo {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "ravo-platform-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path_); }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

void write(const fs::path& file, std::string_view text) { std::ofstream(file, std::ios::binary) << text; }
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
fs::perms modeOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

TEST(ReplaceFileDurably, ReplacesContentAndModeAndLeavesNoTemporary) {
  Scratch folder;
  const fs::path file = folder / "items.json";
  write(file, "old content that is longer than the new one");
  fs::permissions(file, fs::perms(0666));
  // A temporary file left by a crash, with a looser mode, is taken over.
  write(folder / "items.json.tmp", "stale");
  fs::permissions(folder / "items.json.tmp", fs::perms(0666));

  ASSERT_FALSE(replaceFileDurably(file, "new", fs::perms(0600)));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(modeOf(file), fs::perms(0600));
  EXPECT_FALSE(fs::exists(folder / "items.json.tmp"));

  ASSERT_FALSE(replaceFileDurably(folder / "ca.pem", "cert", fs::perms(0644)));
  EXPECT_EQ(modeOf(folder / "ca.pem"), fs::perms(0644));
}

TEST(ReplaceFileDurably, AFailedWriteKeepsThePreviousFile) {
  Scratch folder;
  const fs::path file = folder / "config.json";
  write(file, "previous");
  fs::create_directory(folder / "config.json.tmp");  // the temporary name cannot be opened as a file
  EXPECT_TRUE(replaceFileDurably(file, "next", fs::perms(0600)));
  EXPECT_EQ(read(file), "previous");

  EXPECT_TRUE(replaceFileDurably(folder / "missing" / "ca.pem", "next", fs::perms(0644)));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(CreateFolders, CreatesParentsWith0755WhateverTheUmask) {
  Scratch folder;
  const mode_t saved = ::umask(0);
  const auto deep = folder / "a" / "b" / "c";
  const std::error_code ec = createFolders(deep);
  ::umask(saved);
  ASSERT_FALSE(ec) << ec.message();
  for (const auto& made : {folder / "a", folder / "a" / "b", deep}) EXPECT_EQ(modeOf(made), fs::perms(0755)) << made;
  EXPECT_FALSE(createFolders(deep)) << "an existing folder is fine";

  write(folder / "file", "");
  EXPECT_TRUE(createFolders(folder / "file" / "sub"));
}

TEST(Utf8Paths, RoundTrip) {
  const std::string text = "/tmp/Gelenler/fotoğraf ş.jpg";
  EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

}  // namespace
}  // namespace ravo
