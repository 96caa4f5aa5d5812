#pragma once
// The clipboard watcher's rules, apart from any system's clipboard: poll the change counter,
// read only while watching is on, and never offer back what the program itself wrote.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ravo {

constexpr auto kClipboardPollInterval = std::chrono::milliseconds(700);

// Line breaks as a clipboard text is written: CR LF and a lone LF become CR LF; a lone CR stays.
std::string crlfLineBreaks(std::string_view text);

// The text the program most recently put on the clipboard, in the written form: `writtenForm`
// brings a text into the line breaks that the system's clipboard writer uses.
class ClipboardIgnore {
 public:
  explicit ClipboardIgnore(std::string (*writtenForm)(std::string_view) = crlfLineBreaks)
      : writtenForm_(writtenForm) {}
  void set(std::string_view text);
  bool matches(std::string_view text) const;

 private:
  std::string (*writtenForm_)(std::string_view);
  mutable std::mutex mutex_;
  std::string text_;
};

class ClipboardPoller {
 public:
  struct Source {
    std::function<std::uint32_t()> sequenceNumber;
    // nullopt when the clipboard holds no readable text.
    std::function<std::optional<std::string>()> readText;
  };

  ClipboardPoller(Source source, std::function<bool()> watching, const ClipboardIgnore& ignore,
                  std::function<void(std::string)> offer);

  // One poll. A change counts as handled whatever the read gave, so nothing is retried; with
  // watching off nothing is read and the counter is not advanced, so switching it on offers the
  // clipboard's current text.
  void poll();

  // Polls every kClipboardPollInterval on a thread of its own until the process ends.
  static void startPolling(ClipboardPoller poller);

 private:
  Source source_;
  std::function<bool()> watching_;
  const ClipboardIgnore* ignore_;
  std::function<void(std::string)> offer_;
  std::uint32_t last_ = 0;
};

}  // namespace ravo
