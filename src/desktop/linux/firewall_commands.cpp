/*
 * Builds the firewall command lists as plain data, reads ufw's switch from its settings text and
 * writes the polkit action; nothing is run here. Steps must be run in list order, because the
 * firewalld ones build on each other, and the decisive flag tells the runner whose result counts.
 * The zone matters to firewalld only.
 */
#include "desktop/linux/firewall_commands.hpp"

#include "desktop/linux/xml_text.hpp"

namespace ravo::linux_desktop {
namespace {

constexpr std::string_view kService = "ravo";

// Port 8080 gives 8080/tcp, 8081/tcp and 5353/udp. The port may be at most 65534, as the one after
// it is used too.
std::vector<std::string> portSpecs(int port) {
  return {std::to_string(port) + "/tcp", std::to_string(port + 1) + "/tcp", "5353/udp"};
}

}  // namespace

std::vector<FirewallStep> openPortSteps(HostFirewall firewall, int port, std::string_view zone) {
  std::vector<FirewallStep> steps;
  const std::string zoneArg = "--zone=" + std::string(zone);
  const std::string service(kService);
  switch (firewall) {
    case HostFirewall::none:
      break;
    case HostFirewall::ufw:
      for (const auto& spec : portSpecs(port))
        steps.push_back({{"ufw", "allow", spec, "comment", "Ravo"}, true});
      break;
    case HostFirewall::firewalld:
      // An earlier run may have left the service: a failing --new-service is harmless, and
      // its ports are set afresh (the port may have changed).
      steps.push_back({{"firewall-cmd", "--permanent", "--new-service=" + service}});
      steps.push_back(
          {{"firewall-cmd", "--permanent", "--service=" + service, "--set-short=Ravo"}});
      for (const auto& spec : portSpecs(port)) {
        steps.push_back(
            {{"firewall-cmd", "--permanent", "--service=" + service, "--add-port=" + spec}});
      }
      // Comes after the service has been created, since firewalld refuses an unknown name. The
      // preparing steps may fail on a repeated run, so this one shows whether the zone admits the
      // service.
      steps.push_back({{"firewall-cmd", "--permanent", zoneArg, "--add-service=" + service}, true});
      // The running rules know only services loaded at the last reload; a reload would also
      // drop the user's runtime-only rules, so the ports are opened at once by number.
      for (const auto& spec : portSpecs(port))
        steps.push_back({{"firewall-cmd", zoneArg, "--add-port=" + spec}, true});
      break;
  }
  return steps;
}

std::vector<FirewallStep> closePortSteps(HostFirewall firewall, int port, std::string_view zone) {
  std::vector<FirewallStep> steps;
  const std::string zoneArg = "--zone=" + std::string(zone);
  const std::string service(kService);
  switch (firewall) {
    case HostFirewall::none:
      break;
    case HostFirewall::ufw:
      // None of these is decisive, so a rule that is already gone does not fail the removal.
      for (const auto& spec : portSpecs(port)) steps.push_back({{"ufw", "delete", "allow", spec}});
      break;
    case HostFirewall::firewalld:
      // The running rules were opened by number, not through the service, so they are closed by
      // number as well.
      for (const auto& spec : portSpecs(port))
        steps.push_back({{"firewall-cmd", zoneArg, "--remove-port=" + spec}});
      // The zone lets go of the service before its definition is deleted, so that no zone is left
      // naming a service that no longer exists.
      steps.push_back({{"firewall-cmd", "--permanent", zoneArg, "--remove-service=" + service}});
      // The one decisive step of closing.
      steps.push_back({{"firewall-cmd", "--permanent", "--delete-service=" + service}, true});
      break;
  }
  return steps;
}

// The first line that begins with ENABLED= after its indentation decides, and later ones are not
// read. A commented line begins with # and so does not match; without any such line the firewall
// counts as off.
bool ufwEnabled(std::string_view ufwConf) {
  while (!ufwConf.empty()) {
    const auto end = ufwConf.find('\n');
    std::string_view line = ufwConf.substr(0, end);
    ufwConf = end == std::string_view::npos ? std::string_view{} : ufwConf.substr(end + 1);
    while (line.starts_with(' ') || line.starts_with('\t')) line.remove_prefix(1);
    if (!line.starts_with("ENABLED=")) continue;
    line.remove_prefix(8);
    // The size test keeps a single quote character from being taken for a pair; ENABLED="yes" and
    // ENABLED=yes both leave yes.
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
        line.back() == line.front())
      line = line.substr(1, line.size() - 2);
    return line == "yes";
  }
  return false;
}

// pkexec chooses the action by the path in exec.path, so `exe` must be the path the program is
// started with through pkexec. It is escaped because a & in a folder name would make the XML
// invalid. An active session keeps the authorisation for a short while; the others ask for the
// password each time.
std::string polkitActionFile(std::string_view exe) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration "
         "1.0//EN\"\n"
         "  \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
         "<policyconfig>\n"
         "  <action id=\"org.ravo.firewall\">\n"
         "    <description>Open Ravo's ports in the firewall</description>\n"
         "    <description xml:lang=\"tr\">Ravo için güvenlik duvarında izin ver</description>\n"
         "    <message>Ravo needs to open its ports in the firewall to reach your phone</message>\n"
         "    <message xml:lang=\"tr\">Ravo'nun telefonunuza ulaşabilmesi için güvenlik "
         "duvarında portlarını açması gerekiyor</message>\n"
         "    <icon_name>ravo</icon_name>\n"
         "    <defaults>\n"
         "      <allow_any>auth_admin</allow_any>\n"
         "      <allow_inactive>auth_admin</allow_inactive>\n"
         "      <allow_active>auth_admin_keep</allow_active>\n"
         "    </defaults>\n"
         "    <annotate key=\"org.freedesktop.policykit.exec.path\">" +
         xmlEscape(exe) +
         "</annotate>\n"
         "  </action>\n"
         "</policyconfig>\n";
}

}  // namespace ravo::linux_desktop
