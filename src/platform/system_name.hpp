#pragma once
// The system the program was built for, as the state document names it to the PC view.
#include <string_view>

namespace ravo {

#ifdef _WIN32
inline constexpr std::string_view kSystemName = "windows";
#else
inline constexpr std::string_view kSystemName = "linux";
#endif

}  // namespace ravo
