/*
 * Uses the stored FirstRunDone flag to create the autostart entry once, and later rewrites only an
 * existing entry.
 */
#include "app/first_run.hpp"

#include "platform/utf8_path.hpp"

namespace ravo {

void ensureAutostartFirstRun(ConfigStore& config, Desktop& desktop,
                             const std::filesystem::path& exe) {
  if (!config.get().FirstRunDone) {
    desktop.setAutostart(true);
    config.update([](Config& c) { c.FirstRunDone = true; });
    config.save();
    return;
  }
  const std::string value = desktop.autostartValue();
  // An entry counts as current when it contains this path anywhere.
  if (!value.empty() && value.find(utf8FromPath(exe)) == std::string::npos)
    desktop.setAutostart(true);
}

}  // namespace ravo
