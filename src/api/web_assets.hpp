#pragma once
// The web files built into the program: "index.html", "sw.js", "qr.js", "icon.png",
// "icon-192.png", "icon-512.png", "favicon.ico".
#include <optional>
#include <string_view>

namespace ravo::api {

std::optional<std::string_view> webAsset(std::string_view name);

}  // namespace ravo::api
