#pragma once
// The autostart entry of a freedesktop session: "ravo.desktop" in the user's autostart folder,
// starting the program in the tray when the user logs in.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravo::linux_desktop {

// $XDG_CONFIG_HOME/autostart/ravo.desktop, with ~/.config when the variable is unset or not an
// absolute path.
std::filesystem::path autostartEntryPath();

// The entry's text for the executable: Exec runs it with --tray.
std::string autostartEntryText(const std::filesystem::path& exe);

// The command line of an entry, its arguments joined by blanks (the executable's path appears
// in it byte for byte); "" when the entry is disabled (Hidden, or switched off in the session's
// settings) or has no readable Exec.
std::string autostartCommand(std::string_view entryText);

// Reading, writing and removing the entry itself; a failure leaves things as they were.
std::string readAutostart(const std::filesystem::path& entry);
void writeAutostart(const std::filesystem::path& entry, const std::filesystem::path& exe);
void removeAutostart(const std::filesystem::path& entry);

}  // namespace ravo::linux_desktop
