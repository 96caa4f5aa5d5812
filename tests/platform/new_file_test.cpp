/*
 * Exercises moving a file to a name that must be free, and creating a file that must not exist
 * yet, on real files in a temporary folder. Each rename method is forced in turn and has to give
 * the same results, then the default choice is tried. An empty error code means success, so
 * EXPECT_FALSE marks the renames that should work.
 */
#include "platform/new_file.hpp"

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace ravo {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempFolder;
using test::writeText;

TEST(RenameNoReplace, EveryMethodRenamesButNeverReplaces) {
  for (auto method : {NoReplaceMethod::exclusiveRename, NoReplaceMethod::linkThenUnlink,
                      NoReplaceMethod::checkThenRename}) {
    SCOPED_TRACE(static_cast<int>(method));
    TempFolder folder;
    writeText(folder / "part", "new");
    writeText(folder / "taken", "old");
    fs::create_directory(folder / "dir");

    EXPECT_EQ(renameNoReplace(folder / "part", folder / "taken", method), std::errc::file_exists);
    // A folder at the target is the same clash as a file, and after both refusals source and
    // target still hold their own text.
    EXPECT_EQ(renameNoReplace(folder / "part", folder / "dir", method), std::errc::file_exists);
    EXPECT_EQ(readText(folder / "taken"), "old");
    EXPECT_EQ(readText(folder / "part"), "new");

    EXPECT_FALSE(renameNoReplace(folder / "part", folder / "free", method));
    EXPECT_EQ(readText(folder / "free"), "new");
    EXPECT_FALSE(fs::exists(folder / "part"));

    // A missing source is an error of its own, not a clash.
    const std::error_code missing = renameNoReplace(folder / "part", folder / "other", method);
    EXPECT_TRUE(missing);
    EXPECT_NE(missing, std::errc::file_exists);
  }
}

TEST(RenameNoReplace, TheChosenMethodFallsBackOnItsOwn) {
  TempFolder folder;
  writeText(folder / "a", "1");
  writeText(folder / "b", "2");
  EXPECT_EQ(renameNoReplace(folder / "a", folder / "b"), std::errc::file_exists);
  // The clash above left "a" in place, so it can still be moved to a free name.
  EXPECT_FALSE(renameNoReplace(folder / "a", folder / "c"));
  EXPECT_EQ(readText(folder / "c"), "1");
}

TEST(CreateNewFile, NeverOpensAnExistingEntry) {
  TempFolder folder;
  writeText(folder / "x", "kept");
  std::error_code ec;
  // A null result comes with the reason in ec, and the existing contents are not truncated.
  EXPECT_EQ(createNewFile(folder / "x", ec), nullptr);
  EXPECT_EQ(ec, std::errc::file_exists);
  EXPECT_EQ(readText(folder / "x"), "kept");
  std::FILE* file = createNewFile(folder / "y", ec, {.hidden = true});
  ASSERT_NE(file, nullptr) << ec.message();
  std::fclose(file);
}

}  // namespace
}  // namespace ravo
