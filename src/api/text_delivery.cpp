#include "api/text_delivery.hpp"

#include "api/off_thread.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {

std::string_view withoutTrailingBreaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\0')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string textBalloon(std::string_view text, bool onClipboard) {
  text = trimSpace(text);
  std::size_t points = 0;
  std::size_t cut = 0;  // byte offset after the 120th code point
  for (std::size_t at = 0; at < text.size(); ++points) {
    std::size_t length = 0;
    decodeUtf8At(text, at, length);
    at += length;
    if (points + 1 == 120) cut = at;
  }
  std::string out;
  if (points > 120) {
    // Re-encoded, so that a broken byte does not reach the balloon as half a character.
    for (std::size_t at = 0; at < cut;) {
      std::size_t length = 0;
      appendUtf8(out, decodeUtf8At(text, at, length));
      at += length;
    }
    out += "…";
  } else {
    out = text;
  }
  if (onClipboard) out += "\n(PC panosuna kopyalandı — Ctrl+V ile yapıştırın)";
  return out;
}

Task<void> notifyText(Context& ctx, std::string_view text) {
  const Config config = ctx.config.get();
  if (!config.Notify) co_return;
  Balloon balloon{"Telefondan metin", textBalloon(text, config.AutoClipToPC), true};
  Desktop& desktop = ctx.desktop;
  auto call = [&desktop, balloon] { desktop.notify(balloon); };
  co_await offThread(std::move(call));
}

Task<void> receiveText(Context& ctx, std::string_view raw, std::string_view to,
                       std::string_view src) {
  const std::string text = repairUtf8(withoutTrailingBreaks(raw));
  if (isBlank(text)) co_return;
  auto item = std::make_shared<Item>();
  item->Kind = "text";
  item->Dir = to == "pc" ? "in" : "out";
  item->Text = text;
  item->Src = std::string(src);
  ctx.store.addItem(item);
  if (to != "pc") co_return;
  if (ctx.config.get().AutoClipToPC) {
    Desktop& desktop = ctx.desktop;
    // The watcher must not offer this very text back to the phone: ignore it first. A busy
    // clipboard does not stop the delivery.
    auto call = [&desktop, text] {
      desktop.ignoreNextClip(text);
      desktop.setClipboardText(text);
    };
    co_await offThread(std::move(call));
  }
  co_await notifyText(ctx, text);
}

}  // namespace ravo::api
