/*
 * Exercises PartFile and removeStaleParts on real temporary folders. A part is created under a
 * temporary name, written through its stream, and given its final name by finish; destroying it
 * before that removes the file. The tests judge the outcome by listing the folder, so they cover
 * what is left on disk as well as the returned errors.
 */
#include "store/part_file.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "support/temp_folder.hpp"

namespace ravo {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::TempFolder;
using test::writeText;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST(PartFile, ConcurrentPartsOfOneNameAllGetTheirOwnFile) {
  TempFolder folder;
  writeText(folder / "photo.jpg", "already there");
  constexpr int kParts = 16;
  std::vector<std::jthread> threads;
  for (int i = 0; i < kParts; ++i) {
    threads.emplace_back([&folder, i] {
      PartFile part;
      // create and finish return a value that tests true on failure, so ASSERT_FALSE demands
      // success. A failed ASSERT leaves just this thread's lambda, not the test.
      ASSERT_FALSE(part.create(folder.path()));
      std::fputs(std::to_string(i).c_str(), part.stream());
      fs::path final;
      ASSERT_FALSE(part.finish(folder.path(), "", "photo.jpg", final));
    });
  }
  // Destroying a jthread joins it, so every part is finished before the folder is listed.
  threads.clear();
  const std::set<std::string> names = namesIn(folder.path());
  // The 16 parts plus the photo.jpg that was there before make 17 names; a lower count would mean
  // that one file replaced another.
  EXPECT_EQ(names.size(), kParts + 1u);
  EXPECT_EQ(readText(folder / "photo.jpg"), "already there");
  std::set<std::string> contents;
  for (const auto& name : names) {
    EXPECT_FALSE(name.starts_with(kPartPrefix)) << name;
    if (name != "photo.jpg") contents.insert(readText(folder / name));
  }
  // Each thread wrote its own number, so 16 distinct texts show that no two parts shared a file.
  EXPECT_EQ(contents.size(), static_cast<std::size_t>(kParts));
}

TEST(PartFile, AnUnfinishedPartLeavesNothing) {
  TempFolder folder;
  {
    PartFile part;
    ASSERT_FALSE(part.create(folder.path()));
    std::fputs("half", part.stream());
    EXPECT_EQ(namesIn(folder.path()).size(), 1u);
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());

  PartFile nowhere;
  EXPECT_TRUE(nowhere.create(folder / "missing"));
  EXPECT_EQ(nowhere.stream(), nullptr);
}

TEST(PartFile, OnlyOldLeftoversAreRemovedAtStart) {
  TempFolder folder;
  const std::string oldPart = std::string(kPartPrefix) + "old";
  const std::string newPart = std::string(kPartPrefix) + "new";
  for (const auto& name : {oldPart, newPart, std::string("old.txt")}) writeText(folder / name, "x");
  fs::create_directory(folder / (std::string(kPartPrefix) + "dir"));
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  // Both old files are past the one-hour limit used below, but only the one with the part prefix
  // may go; newPart keeps its fresh time and must stay.
  fs::last_write_time(folder / oldPart, twoHoursAgo);
  fs::last_write_time(folder / "old.txt", twoHoursAgo);

  removeStaleParts(folder.path(), std::chrono::hours(1));
  EXPECT_EQ(namesIn(folder.path()),
            (std::set<std::string>{newPart, "old.txt", std::string(kPartPrefix) + "dir"}));
  removeStaleParts(folder / "missing", std::chrono::hours(1));  // nothing to do, no error
}

}  // namespace
}  // namespace ravo
