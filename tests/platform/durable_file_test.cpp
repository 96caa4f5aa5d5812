/*
 * Exercises file replacement, patient reading and folder creation on real files inside a temporary
 * folder for each test. The replace and create functions return an error code, so a false result
 * means success. Failures are provoked by putting a folder where a file is needed, or a file where
 * a folder is needed, which doesn't depend on the user's permissions.
 */
#include "platform/durable_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <thread>

#include "platform/utf8_path.hpp"
#include "support/temp_folder.hpp"

namespace ravo {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

void write(const fs::path& file, std::string_view text) {
  test::writeText(file, text);
}
std::string read(const fs::path& file) {
  return test::readText(file);
}
fs::perms modeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(ReplaceFileDurably, ReplacesContentAndModeAndLeavesNoTemporary) {
  TempFolder folder;
  const fs::path file = folder / "items.json";
  write(file, "old content that is longer than the new one");
  // The old file's 0666 must not carry over to the new one, which is requested with 0600.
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
  TempFolder folder;
  const fs::path file = folder / "config.json";
  write(file, "previous");
  fs::create_directory(folder /
                       "config.json.tmp");  // the temporary name cannot be opened as a file
  EXPECT_TRUE(replaceFileDurably(file, "next", fs::perms(0600)));
  EXPECT_EQ(read(file), "previous");

  // The missing parent is an error and must not be created on the way.
  EXPECT_TRUE(replaceFileDurably(folder / "missing" / "ca.pem", "next", fs::perms(0644)));
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(ReadWholeFile, WaitsForAFileThatCannotBeReadYet) {
  TempFolder folder;
  const fs::path file = folder / "items.json";
  EXPECT_EQ(readWholeFile(file, std::chrono::seconds(2)).state, WholeFile::State::missing);

  // Held by another program at first (a link to a folder stands for it here), readable after
  // 300 ms; the rename swaps the two at once.
  fs::create_directory(folder / "held");
  fs::create_directory_symlink(folder / "held", file);
  // The thread uses folder and file by reference, so it must be joined before they go out of
  // scope. The rename replaces the link itself, not the folder it points to.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write(folder / "new", "[]");
    fs::rename(folder / "new", file);
  });
  const WholeFile late = readWholeFile(file, std::chrono::seconds(2));
  release.join();
  EXPECT_EQ(late.state, WholeFile::State::read);
  EXPECT_EQ(late.bytes, "[]");

  fs::remove(file);
  fs::create_directory(file);
  // Nothing ever replaces this folder, so the short limit of 200 ms has to run out and the last
  // error is reported.
  const WholeFile never = readWholeFile(file, std::chrono::milliseconds(200));
  EXPECT_EQ(never.state, WholeFile::State::unreadable);
  EXPECT_TRUE(never.error);
}

TEST(CreateFolders, CreatesParentsWith0755WhateverTheUmask) {
  TempFolder folder;
  // The umask belongs to the whole process. With 0 nothing is masked off, so folders made with the
  // usual 0777 would fail the check for 0755. The old value is restored before the first
  // assertion, because a failed ASSERT leaves the test at once.
  const mode_t saved = ::umask(0);
  const auto deep = folder / "a" / "b" / "c";
  const std::error_code ec = createFolders(deep);
  ::umask(saved);
  ASSERT_FALSE(ec) << ec.message();
  for (const auto& made : {folder / "a", folder / "a" / "b", deep})
    EXPECT_EQ(modeOf(made), fs::perms(0755)) << made;
  EXPECT_FALSE(createFolders(deep)) << "an existing folder is fine";

  write(folder / "file", "");
  // A plain file in the middle of the path can't hold a folder, so this must give an error.
  EXPECT_TRUE(createFolders(folder / "file" / "sub"));
}

TEST(Utf8Paths, RoundTrip) {
  // The letters outside ASCII take two bytes each in UTF-8 and would expose a conversion through
  // another encoding.
  const std::string text = "/tmp/Gelenler/fotoğraf ş.jpg";
  EXPECT_EQ(utf8FromPath(pathFromUtf8(text)), text);
}

}  // namespace
}  // namespace ravo
