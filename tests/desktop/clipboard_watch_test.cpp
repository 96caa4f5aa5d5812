/*
 * Drives the clipboard poller by hand, one poll() at a time, on a clipboard made of plain fields.
 * A changed counter leads to a read only while watching is on, and non-empty text that differs
 * from the ignore mark ends up in offered.
 */
#include "desktop/clipboard_watch.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ravo {
namespace {

// A clipboard whose change counter and text the test sets; it counts the reads.
struct Clipboard {
  std::uint32_t sequence = 0;
  std::optional<std::string> text;
  int reads = 0;
};

struct Watcher {
  Clipboard clipboard;
  bool watching = true;
  ClipboardIgnore ignore;
  std::vector<std::string> offered;
  // Declared last because it works on the members above. Its lambdas hold this, so a Watcher has
  // to stay where it was built.
  ClipboardPoller poller{{[this] { return clipboard.sequence; },
                          [this] {
                            ++clipboard.reads;
                            return clipboard.text;
                          }},
                         [this] { return watching; },
                         ignore,
                         [this](std::string text) { offered.push_back(std::move(text)); }};

  // The counter rises even for the same text, since copying it again is still a change.
  void copy(std::optional<std::string> text) {
    ++clipboard.sequence;
    clipboard.text = std::move(text);
  }
};

TEST(ClipboardWatch, OffersEachChangeOnceAndNothingWhileWatchingIsOff) {
  Watcher w;
  w.copy("already there");
  w.poller.poll();
  EXPECT_EQ(w.offered, (std::vector<std::string>{"already there"}));
  w.poller.poll();  // no change since
  EXPECT_EQ(w.clipboard.reads, 1);

  w.watching = false;
  w.copy("copied while off");
  w.poller.poll();
  EXPECT_EQ(w.clipboard.reads, 1) << "with watching off the clipboard is not read";

  w.watching = true;
  // No new copy is needed: the change made while watching was off was left unhandled.
  w.poller.poll();
  EXPECT_EQ(w.offered.back(), "copied while off");

  // An image or files, an empty text: handled, not offered, not read again.
  w.copy(std::nullopt);
  w.poller.poll();
  w.copy("");
  w.poller.poll();
  w.poller.poll();
  EXPECT_EQ(w.offered.size(), 2u);
  // One read each for the first text, the one copied while off, the image and the empty text; the
  // last poll adds none.
  EXPECT_EQ(w.clipboard.reads, 4);
}

TEST(ClipboardWatch, WhatTheProgramWroteIsNotOfferedBackUntilItWritesAnother) {
  Watcher w;
  // The mark is set with a bare \n and still matches the CRLF text below, so line breaks are
  // converted before comparing.
  w.ignore.set("line one\nline two\r\nend");
  w.copy("line one\r\nline two\r\nend");  // as the clipboard holds it
  w.poller.poll();
  w.copy("line one\r\nline two\r\nend");  // the user copies the very text again
  // The mark outlasts its first match, so a second copy of the same text is held back too.
  w.poller.poll();
  EXPECT_TRUE(w.offered.empty());

  // Setting another text replaces the mark, and the earlier text counts as new again.
  w.ignore.set("other");
  w.copy("line one\r\nline two\r\nend");
  w.poller.poll();
  EXPECT_EQ(w.offered.size(), 1u);
}

TEST(ClipboardWatch, LineBreaksAsTheClipboardHoldsThem) {
  // Only a \n without a \r before it gains one. In "\r\r\n\n" the first \r stays alone, the \r\n
  // is kept, and the last \n becomes \r\n.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\nb\r\nc", "a\r\nb\r\nc"},
      {"lone\rcr", "lone\rcr"},
      {"\r\r\n\n", "\r\r\n\r\n"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(crlfLineBreaks(in), out) << in;
}

}  // namespace
}  // namespace ravo
