#include "store/file_naming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace ravo {
namespace {

using test::TempFolder;

TEST(FileNaming, DirForPicksIncomingOnlyForThePC) {
  const std::filesystem::path root = "/save";
  EXPECT_EQ(dirFor(root, "pc"), root / "Gelenler");
  for (const char* other : {"phone", "", "PC", "pc "}) {
    EXPECT_EQ(dirFor(root, other), root / "Giden") << other;
  }
}

TEST(FileNaming, SafeFileNameKeepsOnlyASafeLastElement) {
  struct Case {
    std::string proposed;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"photo.jpg", "photo.jpg"},
      {"a<b>:c?.txt", "a_b__c_.txt"},
      {"x\"y|z*", "x_y_z_"},
      {"  report.pdf \t", "report.pdf"},
      {"\u00a0\u3000report.pdf\u2028\u205f", "report.pdf"},  // Unicode blanks
      {"\u200bzero.txt", "\u200bzero.txt"},                  // not white space
      {"\xff name \xc2", "\xff name \xc2"},  // invalid bytes are kept and are not blanks
      {"\xc2\x85x\xc2\x85", "x"},            // NEL
      {"..\\..\\x", "x"},
      {"../../etc/passwd", "passwd"},
      {"dir/sub/", "sub"},
      {"C:name.txt", "name.txt"},
      {"C:\\Users\\me\\name.txt", "name.txt"},
      {"d:/a/b.txt", "b.txt"},
      {"1:name.txt", "1_name.txt"},  // not a drive letter
      {"dir/C:x", "C_x"},
      {"name.", "name."},
      {"", "dosya"},
      {".", "dosya"},
      {"..", "dosya"},
      {"   ", "dosya"},
      {"dir/..", "dosya"},
      {" . ", "dosya"},
      {"///", "dosya"},  // only separators
      {"\\\\", "dosya"},
      {"C:", "dosya"},
      {"C:\\", "dosya"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safeFileName(c.proposed), c.expected) << "proposed: " << c.proposed;
  }
}

TEST(FileNaming, UniquePathNumbersTakenNames) {
  struct Case {
    std::string proposed;
    std::vector<std::string> existing;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"photo.jpg", {}, "photo.jpg"},
      {"photo.jpg", {"photo.jpg"}, "photo (2).jpg"},
      {"photo.jpg", {"photo.jpg", "photo (2).jpg"}, "photo (3).jpg"},
      {"photo.jpg", {"photo (2).jpg"}, "photo.jpg"},
      {"", {"dosya"}, "dosya (2)"},
      {"..", {"dosya", "dosya (2)"}, "dosya (3)"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
      {".env", {".env"}, " (2).env"},
      {"name.", {"name."}, "name (2)."},
      {"photo.jpg", {"PHOTO.JPG"}, "photo.jpg"},  // case matters where the file system says so
      {"a/b/photo.jpg", {"photo.jpg"}, "photo (2).jpg"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const auto& name : c.existing) test::writeText(folder.path() / name, "");
    EXPECT_EQ(uniquePath(folder.path(), c.proposed), folder.path() / c.expected)
        << "proposed: " << c.proposed;
  }
}

TEST(FileNaming, AnyEntryCountsAsTaken) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "x.txt");
  std::filesystem::create_symlink(folder.path() / "nowhere", folder.path() / "x (2).txt");
  EXPECT_EQ(uniquePath(folder.path(), "x.txt"), folder.path() / "x (3).txt");
}

TEST(FileNaming, StopsWhereTheFileSystemCannotTell) {
  TempFolder folder;
  // The "folder" is a file: the search cannot learn anything and proposes the first name.
  const auto notAFolder = folder.path() / "plain";
  test::writeText(notAFolder, "");
  EXPECT_EQ(uniquePath(notAFolder, "a.txt"), notAFolder / "a.txt");

  // A name the file system rejects ends the search at once instead of counting for ever.
  const std::string tooLong(300, 'n');
  EXPECT_EQ(uniquePath(folder.path(), tooLong), folder.path() / tooLong);
}

}  // namespace
}  // namespace ravo
