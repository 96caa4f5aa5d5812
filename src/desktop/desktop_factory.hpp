#pragma once
// The one place that decides which desktop the program talks to.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.hpp"
#include "desktop/desktop.hpp"

namespace ravo {

// What a desktop implementation needs from the program.
struct DesktopSetup {
  // FirewallFor, SendToDone, Port, Host, SaveDir and the current key are read from it at each
  // use (the PC view address follows a key reset); the first-run steps record their outcome in it.
  ConfigStore& config;
  std::filesystem::path exe;
  std::string_view trayIcon;  // the bytes of an .ico file, for the tray
  // The command line after the program's name: the mode ("--tray", "--firewall") and its
  // arguments.
  std::vector<std::string> args;
};

// The desktop of this system: the Windows desktop on Windows, otherwise the headless one. Called
// once at start, after the configuration is loaded (the firewall mode loads it itself).
std::unique_ptr<Desktop> makeDesktop(const DesktopSetup& setup);

}  // namespace ravo
