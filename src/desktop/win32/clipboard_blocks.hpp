#pragma once
// The byte blocks the Windows clipboard and the notification icon take, built apart from the
// system so their layout is checked everywhere.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::win {

// CF_UNICODETEXT: the UTF-16LE units of `text` and one zero unit.
std::string utf16Bytes(std::string_view text);

// CF_HDROP: a DROPFILES header (pFiles 20, pt 0 0, fNC 0, fWide 1), each path's UTF-16LE units
// and a zero unit, then one more zero unit. Paths go in as given, in order.
std::string dropFilesBlock(const std::vector<std::string>& paths);

// `text` fitted into a fixed UTF-16 array of `capacity` units: cut after capacity - 1 units
// (at a code unit) and ended by a zero unit.
std::u16string fitUtf16(std::string_view text, std::size_t capacity);

}  // namespace ravo::win
