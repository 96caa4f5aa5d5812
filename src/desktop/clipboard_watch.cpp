#include "desktop/clipboard_watch.hpp"

#include <thread>

namespace ravo {

std::string crlfLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

void ClipboardIgnore::set(std::string_view text) {
  std::string written = writtenForm_(text);
  std::lock_guard lock(mutex_);
  text_ = std::move(written);
}

bool ClipboardIgnore::matches(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return text == text_;
}

ClipboardPoller::ClipboardPoller(Source source, std::function<bool()> watching,
                                 const ClipboardIgnore& ignore,
                                 std::function<void(std::string)> offer)
    : source_(std::move(source)),
      watching_(std::move(watching)),
      ignore_(&ignore),
      offer_(std::move(offer)) {}

void ClipboardPoller::poll() {
  if (!watching_()) return;
  const std::uint32_t sequence = source_.sequenceNumber();
  if (sequence == last_) return;
  last_ = sequence;
  std::optional<std::string> text = source_.readText();
  if (text && !text->empty() && !ignore_->matches(*text)) offer_(std::move(*text));
}

void ClipboardPoller::startPolling(ClipboardPoller poller) {
  std::thread([poller = std::move(poller)]() mutable {
    for (;;) {
      std::this_thread::sleep_for(kClipboardPollInterval);
      poller.poll();
    }
  }).detach();
}

}  // namespace ravo
