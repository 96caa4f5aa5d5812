/*
 * Picks the widest PNG image out of an .ico file held in memory, by walking its directory of
 * entries. The result is a view into the input, so it is valid only as long as those bytes are.
 */
#include "desktop/linux/ico_png.hpp"

#include <cstdint>

namespace ravo::linux_desktop {
namespace {

// Starts at the last byte: 16 01 gives 0x0116, or 278. The caller checks the bounds.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::string_view largestPngInIco(std::string_view ico) {
  constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
  constexpr std::size_t kHeader = 6, kEntry = 16;
  if (ico.size() < kHeader || littleEndian(ico, 0, 2) != 0 || littleEndian(ico, 2, 2) != 1)
    return {};
  const std::size_t count = littleEndian(ico, 4, 2);
  // Two entries, for example, need 6 + 2 * 16 = 38 bytes.
  if (ico.size() < kHeader + count * kEntry) return {};
  std::string_view best;
  std::uint32_t bestWidth = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeader + i * kEntry;
    // A width byte of 0 stands for 256.
    const std::uint32_t width =
        littleEndian(ico, entry, 1) == 0 ? 256 : littleEndian(ico, entry, 1);
    const std::uint64_t size = littleEndian(ico, entry + 8, 4);
    const std::uint64_t offset = littleEndian(ico, entry + 12, 4);
    // Both values are 64 bits wide, so the sum of two 32-bit fields cannot wrap past this check.
    if (offset + size > ico.size()) continue;
    const std::string_view image = ico.substr(offset, size);
    // Of equally wide images the first is kept.
    if (!image.starts_with(kPngSignature) || width <= bestWidth) continue;
    best = image;
    bestWidth = width;
  }
  return best;
}

}  // namespace ravo::linux_desktop
