#pragma once
// How a received text enters the history, reaches the PC clipboard and is announced.
#include <string>
#include <string_view>

#include "api/handlers.hpp"

namespace ravo::api {

// The text with trailing carriage returns, line feeds and NULs removed (nothing else).
std::string_view withoutTrailingBreaks(std::string_view text);

// The balloon text for a text from the phone: trimmed, cut to 120 code points plus "…", and the
// clipboard line when the text was put on the clipboard.
std::string textBalloon(std::string_view text, bool onClipboard);

// Stores the text for `to` ("pc": from the phone, onto the clipboard when so set, with a
// balloon; else offered to the phone). A blank text is dropped.
Task<void> receiveText(Context& ctx, std::string_view text, std::string_view to,
                       std::string_view src);

// The balloon for a text from the phone (when the Notify switch is on).
Task<void> notifyText(Context& ctx, std::string_view text);

// True for the two destinations clients send.
inline bool knownDestination(std::string_view to) {
  return to == "pc" || to == "phone";
}
inline constexpr std::string_view kUnknownDestination =
    "\"to\" yalnızca \"pc\" ya da \"phone\" olabilir";

}  // namespace ravo::api
