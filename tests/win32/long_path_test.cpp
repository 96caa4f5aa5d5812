// Paths past MAX_PATH: the extended form, and the file calls that take it, under Wine. Wine does
// not enforce MAX_PATH, so here the calls show that they work with the extended form, not that
// Windows would fail without it.
#include "platform/long_path.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/durable_file.hpp"
#include "platform/file.hpp"
#include "platform/file_entry.hpp"
#include "platform/new_file.hpp"
#include "platform/utf8_path.hpp"
#include "support/temp_folder.hpp"

namespace ravo {
namespace {

TEST(LongPath, TheExtendedFormOnlyWhereThePlainOneStops) {
  const std::wstring folders = std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b');
  struct Case {
    std::wstring given;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"C:\\short\\a.txt", L"C:\\short\\a.txt"},
      {L"C:\\" + folders + L"\\ç.txt", L"\\\\?\\C:\\" + folders + L"\\ç.txt"},
      {L"d:/" + std::wstring(120, L'a') + L"/" + std::wstring(120, L'b') + L"/long name",
       L"\\\\?\\d:\\" + folders + L"\\long name"},
      {L"C:\\" + folders + L"\\c\\..\\.\\x", L"\\\\?\\C:\\" + folders + L"\\x"},
      {L"\\\\server\\share\\" + folders, L"\\\\?\\UNC\\server\\share\\" + folders},
      {L"\\\\server\\share\\..\\..\\" + folders, L"\\\\?\\UNC\\server\\share\\" + folders},
      {L"\\\\?\\C:\\" + folders, L"\\\\?\\C:\\" + folders},
      {L"\\\\?\\UNC\\server\\share\\" + folders, L"\\\\?\\UNC\\server\\share\\" + folders},
      {folders + L"\\relative", folders + L"\\relative"},
      {L"\\" + folders + L"\\no drive", L"\\" + folders + L"\\no drive"},
      {L"C:" + folders + L"\\drive relative", L"C:" + folders + L"\\drive relative"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extendedPath(c.given).native(), c.expected) << utf8FromPath(c.given);
  }
}

// What a received file goes through: its folder made, written under a temporary name, renamed,
// asked about, listed, read back and deleted, all past 260 characters.
TEST(LongPath, AFileIsSavedServedAndDeletedPastMaxPath) {
  test::TempFolder temp;
  std::filesystem::path folder = temp.path();
  for (const char* name : {"Ağaç", "Üzüm", "Şişe"})
    folder /= pathFromUtf8(name + std::string(90, 'x'));
  ASSERT_GT(folder.native().size(), 260u);
  ASSERT_FALSE(createFolders(folder));
  std::error_code ec;
  EXPECT_EQ(entryInfo(folder, true, ec).type, EntryType::folder);

  const auto temporary = folder / L".ravo-part";
  std::FILE* file = createNewFile(temporary, ec, {.hidden = true});
  ASSERT_NE(file, nullptr) << ec.message();
  std::fputs("merhaba", file);
  std::fclose(file);
  const auto final = folder / pathFromUtf8("Özet ğ.txt");
  ASSERT_FALSE(renameNoReplace(temporary, final));
  std::fclose(createNewFile(temporary, ec));
  EXPECT_EQ(renameNoReplace(temporary, final), std::errc::file_exists);
  EXPECT_FALSE(removeFile(temporary));

  const EntryInfo info = entryInfo(final, false, ec);
  EXPECT_EQ(info.type, EntryType::file);
  EXPECT_EQ(info.size, 7u);
  // The age that decides whether a leftover temporary file is stale.
  EXPECT_NEAR(info.modifiedUnixSeconds, std::time(nullptr), 60);
  const auto entries = folderEntries(folder, ec);
  ASSERT_FALSE(ec);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], final);

  ReadOnlyFile served;
  ASSERT_FALSE(served.open(final));
  char bytes[16];
  EXPECT_EQ(std::string(bytes, served.readAt(0, bytes, ec)), "merhaba");
  served = {};

  EXPECT_FALSE(removeFile(final));
  EXPECT_EQ(entryInfo(final, false, ec).type, EntryType::missing);
  EXPECT_FALSE(ec);
  EXPECT_FALSE(removeFile(final));  // nothing there is no error

  ASSERT_FALSE(replaceFileDurably(final, "iki", std::filesystem::perms(0644)));
  EXPECT_EQ(readWholeFile(final, {}).bytes, "iki");
  EXPECT_FALSE(removeFile(final));
}

// A folder of a folder sent whole: made only where nothing is, removed only when empty.
TEST(LongPath, AFolderIsMadeAndRemovedPastMaxPath) {
  test::TempFolder temp;
  const std::filesystem::path parent = temp.path() / pathFromUtf8(std::string(250, 'p'));
  ASSERT_FALSE(createFolders(parent));
  const std::filesystem::path folder = parent / pathFromUtf8("gün 1 😀");
  ASSERT_FALSE(createNewFolder(folder));
  EXPECT_EQ(createNewFolder(folder), std::errc::file_exists);
  std::error_code ec;
  EXPECT_EQ(entryInfo(folder, false, ec).type, EntryType::folder);
  std::fclose(createNewFile(folder / L"a.txt", ec));
  EXPECT_EQ(createNewFolder(folder / L"a.txt"), std::errc::file_exists);
  EXPECT_TRUE(removeEmptyFolder(folder));
  EXPECT_FALSE(removeFile(folder / L"a.txt"));
  EXPECT_FALSE(removeEmptyFolder(folder));
  EXPECT_EQ(entryInfo(folder, false, ec).type, EntryType::missing);
}

}  // namespace
}  // namespace ravo
