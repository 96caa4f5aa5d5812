#pragma once
// The web files built into the program: "index.html", "sw.js", "qr.js", "icon.png",
// "icon-192.png", "icon-512.png", "favicon.ico", and Brotli and gzip copies of the three text
// files under the same name followed by ".br" or ".gz".
#include <optional>
#include <string_view>

namespace ravo::api {

struct WebFile {
  std::string_view bytes;
  // Hex digest of the uncompressed file; a compressed copy carries that of its original.
  std::string_view digest;
};

std::optional<WebFile> webAsset(std::string_view name);

}  // namespace ravo::api
