#pragma once
#include <string>
#include <string_view>

namespace ravo::linux_desktop {

// `text` with &, <, >, " and ' written as entities, for XML content and attribute values.
std::string xmlEscape(std::string_view text);

}  // namespace ravo::linux_desktop
