#pragma once
// The install manifest of the web app, with its share target.
#include <string>
#include <string_view>

namespace ravo::api {

// The manifest's bytes (compact JSON, members in byte order, and a line feed); with a key, the
// start address and the share action carry it.
std::string manifestBytes(std::string_view key);

}  // namespace ravo::api
