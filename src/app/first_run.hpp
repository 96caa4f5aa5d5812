#pragma once
// The autostart entry at start: written on the very first start, repointed when the program
// moved, left absent when the user switched it off.
#include <filesystem>

#include "app/config.hpp"
#include "desktop/desktop.hpp"

namespace ravo {

void ensureAutostartFirstRun(ConfigStore& config, Desktop& desktop,
                             const std::filesystem::path& exe);

}  // namespace ravo
