#include "desktop/win32/clipboard_blocks.hpp"

#include <cstdint>

#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

void appendUnits(std::string& out, std::u16string_view units) {
  for (char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
}

constexpr char16_t kZeroUnit[1] = {0};

void appendLe32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

std::string utf16Bytes(std::string_view text) {
  std::string out;
  appendUnits(out, utf16FromUtf8(text));
  appendUnits(out, {kZeroUnit, 1});
  return out;
}

std::string dropFilesBlock(const std::vector<std::string>& paths) {
  std::string out;
  for (std::uint32_t field : {20u, 0u, 0u, 0u, 1u}) appendLe32(out, field);
  for (const auto& path : paths) out += utf16Bytes(path);
  appendUnits(out, {kZeroUnit, 1});
  return out;
}

std::u16string fitUtf16(std::string_view text, std::size_t capacity) {
  std::u16string units = utf16FromUtf8(text);
  if (capacity == 0) return {};
  if (units.size() >= capacity) units.resize(capacity - 1);
  units += u'\0';
  return units;
}

}  // namespace ravo::win
