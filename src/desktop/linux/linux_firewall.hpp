#pragma once
// The firewall step on Linux: finding an active host firewall, asking for root through pkexec,
// and the firewall mode that the root copy of the program runs.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "desktop/linux/firewall_commands.hpp"

namespace ravo::linux_desktop {

// Runs the program (looked up on PATH and the system folders) with its arguments, no shell,
// output discarded; its exit status, or -1 when it could not start or did not end in time (it
// is then left running).
int runCommand(const CommandLine& command, std::chrono::milliseconds limit);

// The same, returning what it printed when it ended with status 0.
std::optional<std::string> commandOutput(const CommandLine& command,
                                         std::chrono::milliseconds limit);

// ufw when its settings switch it on, firewalld when its daemon answers, else none.
HostFirewall activeHostFirewall();

// Starts "pkexec EXE --firewall PORT" and waits up to a minute; true when it ended with 0.
bool runFirewallModeAsRoot(const std::filesystem::path& exe, int port);

// The firewall modes, as root: "--firewall PORT" opens the ports, "--firewall-remove [PORT]"
// closes them again (for uninstalling; the default port when none is given). The result is the
// exit status: 0 when every decisive step succeeded, 1 otherwise (arguments it does not
// understand included).
int firewallMode(const std::vector<std::string>& args);

}  // namespace ravo::linux_desktop
