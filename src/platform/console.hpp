#pragma once
// Text for the user on the console the program was started from.
#include <string_view>

namespace ravo {

// Writes UTF-8 `text` to the console of the command that started the program; false when there
// is none (the windowed Windows program started from the desktop or a shortcut).
bool writeToConsole(std::string_view text);

}  // namespace ravo
