#pragma once
// What the share target delivers as text from the shared text, link and title.
#include <string>
#include <string_view>

namespace ravo::api {

// The trimmed text, the link on a line of its own unless the text already holds it, and the
// title alone only when there is nothing else (no text, no link, no kept file).
std::string composeSharedText(std::string_view text, std::string_view url, std::string_view title,
                              bool keptFiles);

}  // namespace ravo::api
