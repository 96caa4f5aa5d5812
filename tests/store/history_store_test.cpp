/*
 * Tests the store that keeps the item history and the PC clipboard text in memory and writes the
 * items to a JSON file after a delay. Every change raises a version and fires the current signal,
 * and snapshot() hands out items, version and signal together. The fixture replaces the real timer
 * with one the test fires by hand, so nothing reaches the disk until runPending() or persist() is
 * called. Later tests open a second store on the same folder to see what loading makes of a good,
 * damaged or unreadable file.
 */
#include "store/history_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.hpp"
#include "util/json.hpp"
#include "util/log.hpp"

namespace ravo {
namespace {

using test::readText;
using test::TempFolder;
using test::writeText;

// A write timer driven by hand: the test decides when the pending write runs.
struct ManualTimer {
  int schedules = 0;
  std::chrono::milliseconds lastDelay{};
  std::function<void()> pending;

  // Takes the action out before running it, so the slot is already empty and an action that
  // schedules again is not lost. Something must be pending, since calling an empty function
  // throws.
  void runPending() { std::exchange(pending, nullptr)(); }
};

// Records each request in the ManualTimer instead of waiting. The store owns this object, while
// the timer stays with the test, which can then inspect and fire it. A new request overwrites the
// pending one, as with the real timer.
class ManualDelayedCall : public DelayedCall {
 public:
  explicit ManualDelayedCall(ManualTimer& timer) : timer_(timer) {}
  void schedule(std::chrono::milliseconds delay, std::function<void()> action) override {
    ++timer_.schedules;
    timer_.lastDelay = delay;
    timer_.pending = std::move(action);
  }

 private:
  ManualTimer& timer_;
};

// Builds a text item without an ID. A time of 0 asks addItem() to fill in the current one.
std::shared_ptr<Item> text(std::string dir, std::string body, std::int64_t time = 0) {
  auto item = std::make_shared<Item>();
  item->Kind = "text";
  item->Dir = std::move(dir);
  item->Text = std::move(body);
  item->Time = time;
  return item;
}

// Builds a file item without touching the disk, so the path need not exist. With ref set, the item
// points at the user's own file, which deleting the item must leave in place.
std::shared_ptr<Item> file(std::string dir, const std::filesystem::path& path, bool ref = false) {
  auto item = std::make_shared<Item>();
  item->Kind = "file";
  item->Dir = std::move(dir);
  item->Path = path.string();
  item->Name = path.filename().string();
  item->Ref = ref;
  return item;
}

// "dir:text" (or "dir:file") for each item, oldest first.
std::vector<std::string> listingOf(HistoryStore& store) {
  // The strings are built while the lock is held, so the result stays valid after it is released.
  return store.withLock([](HistoryStore::Locked& locked) {
    std::vector<std::string> out;
    for (const auto& item : locked.items())
      out.push_back(item->Dir + ":" + (item->Kind == "text" ? item->Text : "file"));
    return out;
  });
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  std::int64_t version() { return store.snapshot().version; }
  std::vector<std::string> listing() { return listingOf(store); }

  // The order of these members matters: the store uses the folder and the timer, so it is built
  // after them and destroyed before them.
  TempFolder data;
  ManualTimer timer;
  HistoryStore store{data.path(), std::make_unique<ManualDelayedCall>(timer)};
};

TEST_F(HistoryStoreTest, AddFillsIdAndTimeAndKeepsGivenOnes) {
  auto fresh = text("in", "a");
  store.addItem(fresh);
  EXPECT_EQ(fresh->ID.size(), 10u);
  // The allowed letters and digits leave out i, l, o, 0 and 1.
  EXPECT_EQ(fresh->ID.find_first_not_of("abcdefghjkmnpqrstuvwxyz23456789"), std::string::npos);
  EXPECT_GT(fresh->Time, 0);

  auto given = text("in", "b", 42);
  given->ID = "given";
  store.addItem(given);
  // Compares pointers: the store keeps the very record it was given.
  EXPECT_EQ(store.findItem("given"), given);
  EXPECT_EQ(given->Time, 42);
  EXPECT_EQ(store.findItem("missing"), nullptr);
}

TEST_F(HistoryStoreTest, RepeatedTextMergesIntoNewestTextOfItsDirection) {
  struct Add {
    const char* dir;
    const char* text;  // nullptr adds a file item
  };
  struct Case {
    const char* name;
    std::vector<Add> adds;
    std::vector<std::string> expected;
  };
  // A new text is compared only with the newest text of the same direction; files and the other
  // direction are skipped. In A B A the newest is B, so the last A is added as a third item. With
  // only an "out" text in between, the newest "in" text is still A, so that record moves to the
  // end.
  const std::vector<Case> cases = {
      {"same text twice", {{"in", "A"}, {"in", "A"}}, {"in:A"}},
      {"A B A stays three", {{"in", "A"}, {"in", "B"}, {"in", "A"}}, {"in:A", "in:B", "in:A"}},
      {"other direction is new", {{"in", "A"}, {"out", "A"}}, {"in:A", "out:A"}},
      {"file in between", {{"in", "A"}, {"in", nullptr}, {"in", "A"}}, {"in:file", "in:A"}},
      {"other direction in between", {{"in", "A"}, {"out", "B"}, {"in", "A"}}, {"out:B", "in:A"}},
      {"merge moves only the match",
       {{"out", "X"}, {"in", "A"}, {"out", "Y"}, {"in", "A"}},
       {"out:X", "out:Y", "in:A"}},
  };
  for (const Case& c : cases) {
    ManualTimer caseTimer;
    // Nothing loads or writes the history file here, so sharing the fixture's folder does not mix
    // the cases.
    HistoryStore fresh{data.path(), std::make_unique<ManualDelayedCall>(caseTimer)};
    for (const Add& add : c.adds) {
      fresh.addItem(add.text ? text(add.dir, add.text) : file(add.dir, data.path() / "f"));
    }
    EXPECT_EQ(listingOf(fresh), c.expected) << c.name;
    // A store starts at version 1, and a merge counts as a change just like an added item.
    EXPECT_EQ(fresh.snapshot().version, 1 + static_cast<std::int64_t>(c.adds.size())) << c.name;
  }
}

TEST_F(HistoryStoreTest, MergedTextKeepsTheOlderRecordWithTheNewTime) {
  store.addItem(text("in", "A", 100));
  auto older = text("in", "B", 150);
  older->Src = "app";
  store.addItem(older);
  // The record is shared with the store, so it is edited under the lock.
  store.withLock([&](HistoryStore::Locked&) { older->Seen = true; });
  store.addItem(text("out", "C", 160));

  auto repeat = text("in", "B", 175);
  repeat->Src = "shortcut";
  store.addItem(repeat);

  EXPECT_EQ(listing(), (std::vector<std::string>{"in:A", "out:C", "in:B"}));
  EXPECT_EQ(store.findItem(repeat->ID), nullptr);
  const auto kept = store.findItem(older->ID);
  // The merge takes only the time from the repeat. The ID, source and seen mark stay those of the
  // older record, so clients that know its ID can still find it.
  EXPECT_EQ(kept->Time, 175);
  EXPECT_EQ(kept->Src, "app");
  EXPECT_TRUE(kept->Seen);
  EXPECT_EQ(store.snapshot().items.front().ID, older->ID);
}

TEST_F(HistoryStoreTest, SnapshotIsNewestFirstByTimeAndStable) {
  for (std::int64_t t : {5, 9, 7}) store.addItem(text("in", std::to_string(t), t));
  auto older = text("out", "older", 5);
  auto newer = text("out", "newer", 5);
  store.addItem(older);
  store.addItem(newer);

  std::vector<std::string> order;
  for (const Item& item : store.snapshot().items) order.push_back(item.Text);
  // Three items share time 5, and among those the one added last comes first.
  EXPECT_EQ(order, (std::vector<std::string>{"9", "7", "newer", "older", "5"}));

  // A store may be given no delayed call; it then works without scheduled writes.
  HistoryStore empty{data.path(), nullptr};
  EXPECT_TRUE(empty.snapshot().items.empty());
  EXPECT_EQ(empty.snapshot().version, 1);
  EXPECT_NE(empty.snapshot().signal, nullptr);
}

TEST_F(HistoryStoreTest, ChangeFiresTheSignalAndInstallsAFreshOne) {
  const auto before = store.snapshot();
  store.addItem(text("in", "a"));
  const auto after = store.snapshot();
  // A signal stays fired, so each change needs a fresh one for the next wait. A reader holding the
  // earlier snapshot is woken through the signal that came with it.
  EXPECT_TRUE(before.signal->fired());
  EXPECT_FALSE(after.signal->fired());
  EXPECT_NE(before.signal, after.signal);
  EXPECT_EQ(after.version, before.version + 1);
}

TEST_F(HistoryStoreTest, AFileDigestReplacesTheRecordAndSignalsOnlyRealChanges) {
  auto offered = file("out", data.path() / "a.bin", true);
  store.addItem(offered);
  // Kept to show that setFileDigest() puts a changed copy in the store and leaves this record as
  // it was.
  const auto handedOut = store.findItem(offered->ID);
  const auto signal = store.snapshot().signal;
  const std::int64_t before = version();

  store.setFileDigest(offered->ID, 5, 1700000000, "abc");
  EXPECT_TRUE(signal->fired());
  EXPECT_EQ(version(), before + 1);
  EXPECT_EQ(handedOut->Sha256, "")
      << "a record handed out earlier does not change under its reader";
  const auto now = store.findItem(offered->ID);
  EXPECT_EQ(now->Sha256, "abc");
  EXPECT_EQ(now->Size, 5);
  EXPECT_EQ(now->Mtime, 1700000000);

  // Neither repeating the stored values nor naming an unknown item is a change, so waiting clients
  // are not woken.
  store.setFileDigest(offered->ID, 5, 1700000000, "abc");
  store.setFileDigest("gone", 5, 1, "abc");
  EXPECT_EQ(version(), before + 1);

  // An empty digest clears the old one. It is a real change, but the given time is stored as 0.
  store.setFileDigest(offered->ID, 6, 1700000001, "");
  EXPECT_EQ(store.findItem(offered->ID)->Sha256, "");
  EXPECT_EQ(store.findItem(offered->ID)->Mtime, 0) << "no time without a digest";
  EXPECT_EQ(version(), before + 2);
}

TEST_F(HistoryStoreTest, DeleteRemovesOnlyTheProgramsOwnCopies) {
  const auto outCopy = data.path() / "copy.txt";
  const auto received = data.path() / "received.txt";
  const auto usersOwn = data.path() / "users.txt";
  for (const auto& path : {outCopy, received, usersOwn}) writeText(path, "x");
  auto a = file("out", outCopy);
  auto b = file("in", received);
  auto c = file("out", usersOwn, /*ref=*/true);
  for (const auto& item : {a, b, c}) store.addItem(item);

  const auto start = version();
  store.deleteItem("no such id");
  EXPECT_EQ(version(), start);

  for (const auto& item : {a, b, c}) store.deleteItem(item->ID);
  EXPECT_EQ(version(), start + 3);
  // Only the outgoing copy without the ref mark is removed from disk. Received files and
  // referenced files outlive their items.
  EXPECT_FALSE(std::filesystem::exists(outCopy));
  EXPECT_TRUE(std::filesystem::exists(received));
  EXPECT_TRUE(std::filesystem::exists(usersOwn));
  EXPECT_TRUE(listing().empty());
  // Deleting renames first and removes after: no temporary name is left.
  std::size_t entries = 0;
  // Two files remain, the received one and the user's own. The pending history write was never
  // run, so there is no items.json to count.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(data.path())) ++entries;
  EXPECT_EQ(entries, 2u);

  // A file that cannot be deleted (already gone) still loses its item.
  auto gone = file("out", data.path() / "gone.txt");
  store.addItem(gone);
  store.deleteItem(gone->ID);
  EXPECT_EQ(store.findItem(gone->ID), nullptr);
}

TEST_F(HistoryStoreTest, ClearByDirectionKeepsTheRestInOrder) {
  const auto outCopy = data.path() / "copy.txt";
  const auto received = data.path() / "received.txt";
  writeText(outCopy, "x");
  writeText(received, "x");
  store.addItem(text("out", "o1"));
  store.addItem(file("in", received));
  store.addItem(text("in", "i1"));
  store.addItem(file("out", outCopy));
  store.addItem(text("out", "o2"));

  auto start = version();
  // Two items go, but the version rises by only one: the whole clearing is a single change.
  store.clearItems("in");
  EXPECT_EQ(version(), start + 1);
  EXPECT_EQ(listing(), (std::vector<std::string>{"out:o1", "out:file", "out:o2"}));
  EXPECT_TRUE(std::filesystem::exists(received));

  // An empty direction means both. The outgoing copy is deleted from disk as it would be by
  // deleteItem().
  store.clearItems("");
  EXPECT_EQ(version(), start + 2);
  EXPECT_TRUE(listing().empty());
  EXPECT_FALSE(std::filesystem::exists(outCopy));

  // Clearing an empty history still counts as a change, unlike deleting an unknown ID.
  store.clearItems("");
  EXPECT_EQ(version(), start + 3);
}

TEST_F(HistoryStoreTest, PCClipDropsTrailingNulsAndChangesOnlyOnNewText) {
  // The explicit length is needed because a plain literal would end at its first NUL.
  store.setPCClip(std::string("copied\0\0", 8));
  const auto start = version();
  auto clip = store.withLock([](HistoryStore::Locked& locked) { return locked.pcClip(); });
  EXPECT_EQ(clip.text, "copied");
  EXPECT_GT(clip.time, 0);

  store.setPCClip("copied");
  // Trailing NULs are dropped before the comparison, so both calls match the stored text and leave
  // the version alone.
  store.setPCClip(std::string("copied\0", 7));
  EXPECT_EQ(version(), start);

  // A NUL inside the text is content and is kept.
  store.setPCClip(std::string("in\0side", 7));
  EXPECT_EQ(version(), start + 1);
  clip = store.withLock([](HistoryStore::Locked& locked) { return locked.pcClip(); });
  EXPECT_EQ(clip.text, std::string("in\0side", 7));
}

TEST_F(HistoryStoreTest, BurstOfChangesGivesOneDelayedWrite) {
  for (int i = 0; i < 5; ++i) store.addItem(text("in", std::to_string(i)));
  // Each change reschedules the write, but only the last request is still pending, and running it
  // once stores all five items.
  EXPECT_EQ(timer.schedules, 5);
  EXPECT_EQ(timer.lastDelay, HistoryWriteTiming{}.delay);
  EXPECT_FALSE(std::filesystem::exists(store.itemsPath()));

  timer.runPending();
  const auto stored = parseJson(readText(store.itemsPath()));
  ASSERT_TRUE(stored && stored->is_array());
  EXPECT_EQ(stored->get_array().size(), 5u);
  EXPECT_EQ(stored->get_array()[4].at("text"), "4");
}

TEST_F(HistoryStoreTest, ASteadyStreamOfChangesIsWrittenWithinTheLongestDelay) {
  using namespace std::chrono_literals;
  // The store reads this variable through the injected clock, so time moves only when the loop
  // advances it.
  auto now = std::chrono::steady_clock::time_point{};
  ManualTimer steady;
  HistoryStore timed{data.path(), std::make_unique<ManualDelayedCall>(steady),
                     HistoryWriteTiming{700ms, 3000ms, [&now] { return now; }}};
  // A photo every 300 ms: each change would postpone a plain 700 ms delay for ever.
  std::vector<std::chrono::milliseconds> delays;
  for (int i = 0; i < 12; ++i) {
    timed.addItem(text("in", std::to_string(i)));
    delays.push_back(steady.lastDelay);
    now += 300ms;
  }
  // Changes at 0, 300, ... 3300 ms: the write is due at 3000 ms at the latest.
  EXPECT_EQ(delays[0], 700ms);
  // The delay is the smaller of 700 ms and what is left of the 3000 ms since the first unwritten
  // change. At 2400 ms that leaves 600 ms, and at 3300 ms the difference is negative and becomes
  // 0.
  EXPECT_EQ(delays[8], 600ms);  // at 2400 ms
  EXPECT_EQ(delays[9], 300ms);  // at 2700 ms
  EXPECT_EQ(delays[10], 0ms);   // at 3000 ms
  EXPECT_EQ(delays[11], 0ms);   // late: still at once
  // Once written, the next change starts a new period.
  steady.runPending();
  timed.addItem(text("in", "after"));
  EXPECT_EQ(steady.lastDelay, 700ms);
}

TEST_F(HistoryStoreTest, PersistWritesCompactOldestFirstWithPrivateMode) {
  // An empty history is written as an empty list, which can be loaded again.
  store.persist();
  EXPECT_EQ(readText(store.itemsPath()), "[]");

  store.addItem(text("in", "<first>", 1));
  store.addItem(text("out", "second", 2));
  store.persist();
  // The file lists the oldest item first while the snapshot lists the newest first, so items[1] is
  // the first one written. Angle brackets are escaped, and path and ref appear even when empty or
  // false.
  EXPECT_EQ(readText(store.itemsPath()),
            R"([{"id":")" + store.snapshot().items[1].ID +
                R"(","kind":"text","dir":"in","text":"\u003cfirst\u003e","time":1,"path":"",)"
                R"("ref":false},{"id":")" +
                store.snapshot().items[0].ID +
                R"(","kind":"text","dir":"out","text":"second","time":2,"path":"","ref":false}])");
  struct stat st {};
  ASSERT_EQ(::stat(store.itemsPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::filesystem::exists(data.path() / "items.json.tmp"));
}

TEST_F(HistoryStoreTest, AFailedWriteIsLoggedOnceAndTheNextChangeTriesAgain) {
  TempFolder logs;
  ASSERT_TRUE(openLogFile(logs / "ravo.log"));
  auto lines = [&] {
    const std::string log = readText(logs / "ravo.log");
    return std::count(log.begin(), log.end(), '\n');
  };
  // A folder in the way of the temporary file, one that is not removed with it.
  const auto blocker = data / "items.json.tmp" / "x";
  writeText(blocker, "");
  // Each change makes a new attempt that fails, but only the first failure of the series is
  // logged.
  for (int i = 0; i < 3; ++i) {
    store.addItem(text("in", std::to_string(i)));
    timer.runPending();
  }
  EXPECT_EQ(lines(), 1);
  EXPECT_FALSE(std::filesystem::exists(store.itemsPath()));

  // With the obstacle gone, the next write stores all four items, including the three whose writes
  // failed. That success ends the series, so the failure that follows is logged again and the log
  // reaches two lines.
  std::filesystem::remove_all(data / "items.json.tmp");
  store.addItem(text("in", "next"));
  timer.runPending();
  EXPECT_EQ(parseJson(readText(store.itemsPath()))->as_array().size(), 4u);
  writeText(blocker, "");
  store.addItem(text("in", "failing again"));
  timer.runPending();
  EXPECT_EQ(lines(), 2);
}

TEST_F(HistoryStoreTest, LoadDropsVanishedFilesAndKeepsTexts) {
  const auto kept = data.path() / "kept.bin";
  writeText(kept, "x");
  auto keptFile = file("in", kept);
  store.addItem(keptFile);
  store.addItem(file("in", data.path() / "vanished.bin"));
  // A file item without a path is dropped at load, like one whose file has vanished. Of the four
  // stored items only the note and "kept.bin" come back.
  store.addItem(file("out", ""));
  auto note = text("in", "note");
  note->Seen = true;
  store.addItem(note);
  store.persist();

  HistoryStore loaded{data.path(), nullptr};
  loaded.loadItems();
  const auto snap = loaded.snapshot();
  ASSERT_EQ(snap.items.size(), 2u);
  EXPECT_EQ(snap.items[0].ID, note->ID);
  EXPECT_TRUE(snap.items[0].Seen);
  EXPECT_EQ(snap.items[1].ID, keptFile->ID);
  EXPECT_EQ(snap.items[1].Path, kept.string());
  // Loading is not a change, so the version is still the starting one.
  EXPECT_EQ(snap.version, 1);
  // Nothing is written back until the next change.
  EXPECT_NE(readText(loaded.itemsPath()).find("vanished.bin"), std::string::npos);
}

// Lists the damaged histories that were set aside, sorted by name. The tests rely on that order
// putting the newest last.
std::vector<std::string> keptAside(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with("items.json.bad-")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(HistoryStoreTest, AnUnparsableHistoryIsKeptAsideNeverOverwritten) {
  // One bad record spoils the whole list: in the third case the first item is fine, yet the time
  // given as a string in the second rejects both. An empty file is damaged too, not an empty
  // history.
  const char* broken[] = {
      "[{\"id\":\"a\",\"kind\":\"text\"",  // cut off
      "{\"id\":\"a\"}",                    // not a list
      "[{\"id\":\"a\",\"kind\":\"text\",\"text\":\"t\"},{\"id\":\"b\",\"time\":\"x\"}]",
      "[1]",
      "",
  };
  int n = 0;
  for (const char* contents : broken) {
    SCOPED_TRACE(contents);
    writeText(store.itemsPath(), contents);
    HistoryStore loaded{data.path(), nullptr};
    loaded.loadItems();
    EXPECT_TRUE(loaded.snapshot().items.empty());
    EXPECT_FALSE(std::filesystem::exists(loaded.itemsPath()));
    const auto kept = keptAside(data.path());
    // The count grows 1, 2, 3 and then stays at 3 for the last two cases, while the newest name
    // must hold the contents just rejected.
    ASSERT_EQ(kept.size(), std::min(++n, 3));  // the three newest are kept
    EXPECT_EQ(readText(data.path() / kept.back()), contents);
    // Writing a new history afterwards must not touch the copy that was set aside.
    loaded.addItem(text("in", "new"));
    loaded.persist();
    EXPECT_EQ(readText(data.path() / kept.back()), contents);
  }
  std::filesystem::remove(store.itemsPath());
  // A missing file simply means an empty history.
  HistoryStore missing{data.path(), nullptr};
  missing.loadItems();
  EXPECT_TRUE(missing.snapshot().items.empty());
}

TEST_F(HistoryStoreTest, BytesThatAreNotUtf8AreRepairedAtLoad) {
  // As an older version wrote them: raw Latin-1 in a name, a text and a path.
  const auto file = data.path() / "caf\xe9.txt";
  // The file has to exist under its raw name, or loading would drop the item as vanished.
  writeText(file, "x");
  const std::string stored =
      "[{\"id\":\"f\",\"kind\":\"file\",\"dir\":\"in\",\"name\":\"caf\xe9.txt\","
      "\"path\":\"" +
      file.string() +
      "\",\"time\":1},"
      "{\"id\":\"t\",\"kind\":\"text\",\"dir\":\"in\",\"text\":\"\xfc\",\"time\":2}]";
  writeText(store.itemsPath(), stored);
  HistoryStore loaded{data.path(), nullptr};
  loaded.loadItems();
  const auto snap = loaded.snapshot();
  ASSERT_EQ(snap.items.size(), 2u);
  // The snapshot is newest first, so the text with time 2 comes before the file with time 1. Each
  // invalid byte in a shown field becomes one replacement character.
  EXPECT_EQ(snap.items[0].Text, "\ufffd");
  EXPECT_EQ(snap.items[1].Name, "caf\ufffd.txt");
  EXPECT_EQ(snap.items[1].Path, file.string());  // byte for byte: the file is still found
  ASSERT_EQ(keptAside(data.path()).size(), 1u);
  // The copy set aside keeps the original bytes, so the repair loses nothing.
  EXPECT_EQ(readText(data.path() / keptAside(data.path())[0]), stored);
  // The repaired history is written at once, and the next start needs no repair.
  HistoryStore again{data.path(), nullptr};
  // Still one copy aside after this load, which shows that the file on disk is now valid.
  again.loadItems();
  EXPECT_EQ(again.snapshot().items.size(), 2u);
  EXPECT_EQ(keptAside(data.path()).size(), 1u);
}

TEST_F(HistoryStoreTest, AHistoryThatCannotBeReadIsNotReplaced) {
  // A folder where the file should be cannot be read, like a file a scanner holds.
  std::filesystem::create_directory(store.itemsPath());
  HistoryStore locked{data.path(), nullptr};
  locked.loadItems();
  EXPECT_TRUE(locked.snapshot().items.empty());
  // The item lives in memory only. After a failed read persist() writes nothing, not even the
  // temporary file, because the history on disk may still be good.
  locked.addItem(text("in", "new"));
  locked.persist();
  EXPECT_TRUE(std::filesystem::is_directory(locked.itemsPath()));
  EXPECT_FALSE(std::filesystem::exists(data.path() / "items.json.tmp"));
  EXPECT_TRUE(keptAside(data.path()).empty());
}

}  // namespace
}  // namespace ravo

namespace ravo {
namespace {

// Checks the JSON kept for clients. clientItems() hands out one shared encoding until the version
// changes, so the second call returns the same pointer.
TEST_F(HistoryStoreTest, ClientItemsAreEncodedOncePerVersionAndFollowEveryChange) {
  store.addItem(text("in", "<first>", 1));
  const auto first = store.clientItems();
  EXPECT_EQ(first.version, version());
  EXPECT_EQ(store.clientItems().json, first.json);  // the same encoding, not a new one
  EXPECT_NE(first.json->find("\\u003cfirst\\u003e"), std::string::npos);

  // A change made under the lock (the seen route's way) is a new version, encoded afresh.
  store.withLock([](HistoryStore::Locked& locked) {
    // An edit through the locked view is not noticed by itself: changed() turns it into a new
    // version, and it is called while the lock is still held.
    locked.items().front()->Seen = true;
    locked.changed();
  });
  const auto seen = store.clientItems();
  EXPECT_EQ(seen.version, first.version + 1);
  EXPECT_NE(seen.json->find("\"seen\":true"), std::string::npos);
}

}  // namespace
}  // namespace ravo
