/*
 * Tests the disk helpers for replacing a file through a temporary one, creating nested folders and
 * converting UTF-8 paths. The writing and folder helpers return an error code, so EXPECT_FALSE
 * means success and EXPECT_TRUE a reported failure.
 */
#include "store/disk_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "temp_folder.hpp"

namespace ravo {
namespace {

using test::readText;
using test::TempFolder;
using test::writeText;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Drops the file type bits, leaving only the permissions to compare.
  return st.st_mode & 0777;
}

TEST(WriteFileReplacing, ReplacesTheFileWithPrivateMode) {
  TempFolder folder;
  const auto file = folder.path() / "state.json";
  const auto temp = folder.path() / "state.json.tmp";
  writeText(file, "old");
  ::chmod(file.c_str(), 0644);
  writeText(temp, "left over from a crash");
  ::chmod(temp.c_str(), 0666);

  EXPECT_FALSE(writeFileReplacing(file, temp, "new"));
  EXPECT_EQ(readText(file), "new");
  // Neither the old file's 0644 nor the leftover's 0666 may carry over to the new file.
  EXPECT_EQ(modeOf(file), 0600u);
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(WriteFileReplacing, FailureKeepsTheOldFile) {
  TempFolder folder;
  const auto file = folder.path() / "state.json";
  writeText(file, "old");
  // A folder in the temporary file's place makes the write fail whoever runs the test.
  const auto blocked = folder.path() / "blocked.tmp";
  std::filesystem::create_directory(blocked);
  EXPECT_TRUE(writeFileReplacing(file, blocked, "new"));
  EXPECT_EQ(readText(file), "old");

  EXPECT_TRUE(
      writeFileReplacing(folder.path() / "missing" / "f", folder.path() / "missing" / "t", "new"));
}

TEST(CreateFolders, CreatesParentsWith0755WhateverTheUmask) {
  TempFolder folder;
  // A zero mask filters nothing, so the folders show exactly the mode asked for. The mask belongs
  // to the whole process and is put back before an assertion can leave the test.
  const mode_t saved = ::umask(0);
  const auto deep = folder.path() / "a" / "b" / "c";
  const std::error_code ec = createFolders(deep);
  ::umask(saved);
  ASSERT_FALSE(ec) << ec.message();
  for (const auto& made : {folder.path() / "a", folder.path() / "a" / "b", deep}) {
    EXPECT_EQ(modeOf(made), 0755u) << made;
  }
  EXPECT_FALSE(createFolders(deep)) << "an existing folder is fine";

  writeText(folder.path() / "file", "");
  // A regular file cannot be a parent folder, so this must report an error.
  EXPECT_TRUE(createFolders(folder.path() / "file" / "sub"));
}

TEST(Utf8Paths, RoundTrip) {
  const std::string text = "/tmp/Gelenler/fotoğraf ş.jpg";
  EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

}  // namespace
}  // namespace ravo
