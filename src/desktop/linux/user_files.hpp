#pragma once
// The user's own configuration files that the Linux desktop writes into, and where they live.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravo::linux_desktop {

// $XDG_CONFIG_HOME and $XDG_DATA_HOME, with ~/.config and ~/.local/share when a variable is
// unset or not absolute.
std::filesystem::path configHome();
std::filesystem::path dataHome();

// The whole file; nothing when it cannot be read.
std::optional<std::string> readTextFile(const std::filesystem::path& path);

// Replaces the file whole (creating its folders) with `mode`; false on failure.
bool writeTextFile(const std::filesystem::path& path, std::string_view text,
                   std::filesystem::perms mode);

}  // namespace ravo::linux_desktop
