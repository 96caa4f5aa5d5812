/*
 * Checks which offset an upload goes on from after a restart. A test puts a record and a partial
 * file on disk, lets a fresh TusUploads load the same folder, and compares the offset and the
 * length of the partial file. The partial file starts out longer than the recorded offset, as
 * after a write that got ahead of its checkpoint. One test damages the record's bytes, the other
 * starts from a JSON record.
 */
#include "api/tus_uploads.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "api/tus_record.hpp"
#include "support/temp_folder.hpp"

namespace ravo::api {
namespace {

// The record after each checkpoint, and after a restart: a state slot torn or garbled by a crash
// gives way to the one before it, and the partial file is cut back to the offset that wins.
class TusRecords : public testing::Test {
 protected:
  TusUpload made(std::int64_t length) {
    TusUpload u;
    u.id = "up1";
    u.length = length;
    u.name = "Tatil ö.mp4";
    u.to = "pc";
    u.drop = "up1";
    u.folder = folder_ / "in";
    std::filesystem::create_directories(u.folder);
    TusUploads::CreateError error;
    auto created = uploads_.create(u, error);
    EXPECT_TRUE(created) << static_cast<int>(error);
    return *created;
  }
  // A new object knows only what is on disk. Its load() also changes the disk, since it shortens
  // the partial file to the offset it accepts.
  std::optional<TusUpload> afterRestart(const std::string& id) {
    TusUploads again(folder_.path());
    again.load();
    return again.find(id);
  }
  std::filesystem::path record(const std::string& id) const {
    return folder_ / "uploads" / (id + std::string(kRecordExtension));
  }

  test::TempFolder folder_;
  TusUploads uploads_{folder_.path()};
};

TEST_F(TusRecords, TheNewestIntactStateWinsAfterARestart) {
  const TusUpload u = made(1000);
  ASSERT_TRUE(uploads_.advance(u.id, 100, Digest()));
  ASSERT_TRUE(uploads_.advance(u.id, 300, Digest()));
  test::writeText(u.partialPath(), std::string(420, 'x'));  // a PATCH cut by the crash
  // Read before the first reload, so each damage below starts from the bytes that the checkpoints
  // left.
  const std::string intact = test::readText(record(u.id));
  EXPECT_EQ(afterRestart(u.id)->offset, 300);

  // The creation's state is number 1, the offset 100 number 2, the offset 300 number 3.
  const std::size_t newest = slotOffset(3);
  const auto line = intact.find('\n', newest) - newest;
  // The value line is the length of the state without its newline. For a length of 100, the second
  // damage clears bytes 50 to 100, newline included, while the first flips a single bit in byte
  // 97.
  const std::pair<const char*, std::function<void(std::string&)>> damages[] = {
      {"one byte of the state changed", [&](std::string& r) { r[newest + line - 3] ^= 1; }},
      {"cut short before its end",
       [&](std::string& r) { std::fill_n(r.begin() + newest + line / 2, line / 2 + 1, '\0'); }},
      {"never written", [&](std::string& r) { std::fill_n(r.begin() + newest, kSlotSize, '\0'); }},
      {"the older slot's bytes over its start",
       [&](std::string& r) { r.replace(newest, 70, intact, slotOffset(2), 70); }},
  };
  for (const auto& [what, damage] : damages) {
    std::string bytes = intact;
    damage(bytes);
    test::writeText(record(u.id), bytes);
    const auto loaded = afterRestart(u.id);
    ASSERT_TRUE(loaded) << what;
    EXPECT_EQ(loaded->offset, 100) << what;
    // The first damage cuts the file from 300 bytes to 100; the later ones find it at 100 and must
    // leave it there.
    EXPECT_EQ(std::filesystem::file_size(u.partialPath()), 100u) << what;
  }

  // Both slots gone: the record is not trusted at all.
  std::string bytes = intact;
  std::fill_n(bytes.begin(), 2 * kSlotSize, '\0');
  test::writeText(record(u.id), bytes);
  EXPECT_FALSE(afterRestart(u.id));
}

TEST_F(TusRecords, ARecordOfTheEarlierFormatIsTakenOverAndGoesOnFromItsOffset) {
  const std::filesystem::path folder = folder_ / "in";
  std::filesystem::create_directories(folder_ / "uploads");
  std::filesystem::create_directories(folder);
  test::writeText(folder_ / "uploads" / "old1.json",
                  R"({"id":"old1","length":50,"offset":20,"name":"a.txt","type":"","to":"pc",)"
                  R"("relpath":"","drop":"old1","rel":"","folder":")" +
                      folder.generic_string() + R"(","expires":99999999999999,"item":""})");
  // The file holds 35 bytes against a recorded offset of 20, so loading has to drop the last 15.
  test::writeText(folder / ".ravo-upload-old1", std::string(35, 'y'));

  TusUploads uploads(folder_.path());
  uploads.load();
  ASSERT_TRUE(uploads.find("old1"));
  EXPECT_EQ(uploads.find("old1")->offset, 20);
  EXPECT_EQ(uploads.find("old1")->name, "a.txt");
  EXPECT_EQ(std::filesystem::file_size(folder / ".ravo-upload-old1"), 20u);
  // The JSON file has to go, as it would still state the offset 20 after the upload has moved on.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "uploads" / "old1.json"));

  ASSERT_TRUE(uploads.advance("old1", 50, Digest()));
  EXPECT_EQ(afterRestart("old1")->offset, 50);
}

}  // namespace
}  // namespace ravo::api
