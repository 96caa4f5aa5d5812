/*
 * Tests how a name proposed by a sender becomes a path that can be saved. safeFileName() reduces
 * it to one harmless element, and uniquePath() applies the same cleaning, then numbers the name
 * until no entry in the folder has it. The tables pair each proposal with its exact result, and
 * "dosya" is the name used when nothing usable remains.
 */
#include "store/file_naming.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "util/utf8_text.hpp"

namespace ravo {
namespace {

using test::TempFolder;

TEST(FileNaming, DirForPicksIncomingOnlyForThePC) {
  const std::filesystem::path root = "/save";
  EXPECT_EQ(dirFor(root, "pc"), root / "Gelenler");
  // The match is exact: different case, a trailing blank or an empty string all lead to "Giden".
  for (const char* other : {"phone", "", "PC", "pc "}) {
    EXPECT_EQ(dirFor(root, other), root / "Giden") << other;
  }
}

TEST(FileNaming, SafeFileNameKeepsOnlyASafeLastElement) {
  struct Case {
    std::string proposed;
    std::string expected;
  };
  // Separators of both kinds are honoured, so only the last element counts: "dir/sub/" gives
  // "sub". A drive prefix is removed only at the very start, which is why "dir/C:x" becomes "C_x".
  const std::vector<Case> cases = {
      {"photo.jpg", "photo.jpg"},
      {"a<b>:c?.txt", "a_b__c_.txt"},
      {"x\"y|z*", "x_y_z_"},
      {"  report.pdf \t", "report.pdf"},
      {"\u00a0\u3000report.pdf\u2028\u205f", "report.pdf"},  // Unicode blanks
      {"\u200bzero.txt", "\u200bzero.txt"},                  // not white space
      {"\xff name \xc2", "\ufffd name \ufffd"},              // invalid bytes are no blanks
      {"\xc2\x85x\xc2\x85", "x"},                            // NEL
      {"..\\..\\x", "x"},
      {"../../etc/passwd", "passwd"},
      {"dir/sub/", "sub"},
      {"C:name.txt", "name.txt"},
      {"C:\\Users\\me\\name.txt", "name.txt"},
      {"d:/a/b.txt", "b.txt"},
      {"1:name.txt", "1_name.txt"},  // not a drive letter
      {"dir/C:x", "C_x"},
      {"name.", "name"},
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
  // The number goes before the last extension only, so "archive.tar.gz" becomes "archive.tar
  // (2).gz", and ".env" is all extension and becomes " (2).env". A taken "photo (2).jpg" does not
  // matter while "photo.jpg" itself is free.
  const std::vector<Case> cases = {
      {"photo.jpg", {}, "photo.jpg"},
      {"photo.jpg", {"photo.jpg"}, "photo (2).jpg"},
      {"photo.jpg", {"photo.jpg", "photo (2).jpg"}, "photo (3).jpg"},
      {"photo.jpg", {"photo (2).jpg"}, "photo.jpg"},
      {"", {"dosya"}, "dosya (2)"},
      {"..", {"dosya", "dosya (2)"}, "dosya (3)"},
      {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar (2).gz"},
      {".env", {".env"}, " (2).env"},
      {"name.", {"name"}, "name (2)"},
      {"photo.jpg", {"PHOTO.JPG"}, "photo.jpg"},  // case matters where the file system says so
      {"a/b/photo.jpg", {"photo.jpg"}, "photo (2).jpg"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's files from counting as taken in the next.
    TempFolder folder;
    for (const auto& name : c.existing) test::writeText(folder.path() / name, "");
    EXPECT_EQ(uniquePath(folder.path(), c.proposed), folder.path() / c.expected)
        << "proposed: " << c.proposed;
  }
}

TEST(FileNaming, AnyEntryCountsAsTaken) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "x.txt");
  // The link's target does not exist, so a check that follows links would call this name free.
  // Both entries count, which leaves number 3.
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
  test::writeText(folder.path() / "taken", "");
  // "taken" is a regular file, so no path below it can be looked up.
  const auto blocked = folder.path() / "taken" / "sub";
  EXPECT_EQ(uniquePath(blocked, "a.txt"), blocked / "a.txt");
}

TEST(FileNaming, NamesThatDeceiveOrBreakOnWindowsAreMadeHarmless) {
  struct Case {
    std::string proposed;
    std::string expected;
  };
  // Each control or direction character becomes one underscore, while trailing dots and blanks are
  // stripped together, so "report.pdf. . " ends as "report.pdf". Device names are matched without
  // regard to case on the part before the first dot, and get a leading underscore: "  Aux.tar.gz"
  // becomes "_Aux.tar.gz", but "com10" is left alone.
  const std::vector<Case> cases = {
      {"abc\u202Egnp.exe", "abc_gnp.exe"},  // would show as "abcexe.png"
      {"\u2066a\u2069\u200e\u200f\u061c\u202a.txt", "_a_____.txt"},
      {"a\tb\x01"
       "c\x7f\u0085d.txt",
       "a_b_c__d.txt"},  // controls inside; blanks at the ends go
      {std::string("nul\0byte", 8), "nul_byte"},
      {"...", "dosya"},
      {"report.pdf. . ", "report.pdf"},
      {"x \u3000.", "x"},
      {"con", "_con"},
      {"CON.txt", "_CON.txt"},
      {"con .txt", "_con .txt"},
      {"  Aux.tar.gz", "_Aux.tar.gz"},
      {"lpt9", "_lpt9"},
      {"Com0.log", "_Com0.log"},
      {"COM\u00b9.txt", "_COM\u00b9.txt"},
      {"lpt\u00b3", "_lpt\u00b3"},
      {"CONIN$", "_CONIN$"},
      {"conout$.x", "_conout$.x"},
      {"prn.", "_prn"},
      {"console.txt", "console.txt"},
      {"com10", "com10"},
      {"COM\u2074", "COM\u2074"},  // only superscripts 1 to 3 are devices
      {"xnul", "xnul"},
      {".ravo-part-abc", "_.ravo-part-abc"},  // never taken for a leftover temporary file
      {".ravo-upload-x", "_.ravo-upload-x"},
      {".ravo", ".ravo"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safeFileName(c.proposed), c.expected) << "proposed: " << c.proposed;
  }
}

TEST(FileNaming, LongNamesAreCutAtACharacterKeepingTheExtension) {
  TempFolder folder;
  // This stem is 251 bytes long. The next one has 100 single-byte and 100 two-byte characters, 300
  // bytes in all, so a cut at a fixed byte could split a character.
  const std::string longStem = std::string(1, 'a') + std::string(200, 'x') + std::string(50, 'y');
  const std::string turkish = std::string(100, 'a') + [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\u015f";  // two bytes each
    return s;
  }();
  for (const std::string& stem : {longStem, turkish, std::string(400, '.') + "b"}) {
    const std::string name = safeFileName(stem + ".jpeg");
    // The suffix takes 11 bytes, so the cleaned name may use at most 244 of the 255 and still
    // leave room for an eight-digit number.
    EXPECT_LE(name.size() + std::string(" (99999999)").size(), 255u) << name;
    EXPECT_TRUE(name.ends_with(".jpeg")) << name;
    EXPECT_TRUE(isValidUtf8(name)) << name;
    // The clash numbering still fits, and the file can be made.
    test::writeText(folder.path() / name, "");
    const auto next = uniquePath(folder.path(), stem + ".jpeg");
    // Removes the five bytes of ".jpeg" to get the stem, which must not be shortened again when
    // the number is added.
    EXPECT_EQ(next.filename().string(), name.substr(0, name.size() - 5) + " (2).jpeg");
    test::writeText(next, "");
  }
  // An "extension" that is most of the name is cut with it.
  EXPECT_EQ(safeFileName("a." + std::string(300, 'e')), "a." + std::string(241, 'e'));
}

}  // namespace
}  // namespace ravo
