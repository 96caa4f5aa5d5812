#pragma once
// The host firewalls of Linux desktops (ufw, firewalld) and the command lines that open the
// program's ports in them or close them again. The commands run as root, through pkexec, in
// the program's firewall mode; they are argument lists, never passed through a shell.
#include <string>
#include <string_view>
#include <vector>

namespace ravo::linux_desktop {

enum class HostFirewall { none, ufw, firewalld };

using CommandLine = std::vector<std::string>;

struct FirewallStep {
  CommandLine command;
  // The outcome counts: the mode fails when this step fails. Other steps may fail harmlessly
  // (a rule that is already there, one that is already gone).
  bool decisive = false;
};

// TCP `port` and `port` + 1 (HTTP and HTTPS), UDP 5353 (mDNS). firewalld: through a service
// named "ravo", permanently and at once, in `zone`.
std::vector<FirewallStep> openPortSteps(HostFirewall firewall, int port, std::string_view zone);
std::vector<FirewallStep> closePortSteps(HostFirewall firewall, int port, std::string_view zone);

// ufw's own settings file says whether it is switched on ("ENABLED=yes"), readable without root.
bool ufwEnabled(std::string_view ufwConf);

// The polkit action that names the program in the password prompt of its firewall mode.
std::string polkitActionFile(std::string_view exe);

}  // namespace ravo::linux_desktop
