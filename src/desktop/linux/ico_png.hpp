#pragma once
#include <string_view>

namespace ravo::linux_desktop {

// The largest image of an .ico file when it is stored as PNG (as icons of 256 pixels and modern
// icon tools store every size); empty when the file has none or is malformed.
std::string_view largestPngInIco(std::string_view ico);

}  // namespace ravo::linux_desktop
