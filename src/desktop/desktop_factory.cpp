#include "desktop/desktop_factory.hpp"

#include "desktop/headless/headless_desktop.hpp"
#ifdef RAVO_WIN32_DESKTOP
#include "desktop/win32/win32_desktop.hpp"
#endif
#ifdef RAVO_LINUX_DESKTOP
#include "desktop/linux/linux_desktop.hpp"
#include "desktop/linux/linux_firewall.hpp"
#include "net/lan_addresses.hpp"
#endif

namespace ravo {

std::unique_ptr<Desktop> makeDesktop(const DesktopSetup& setup) {
#ifdef RAVO_WIN32_DESKTOP
  return std::make_unique<win::Win32Desktop>(setup);
#elif defined(RAVO_LINUX_DESKTOP)
  // The firewall mode runs as root through pkexec, which passes no display on.
  if (auto desktop = linux_desktop::LinuxDesktop::start(setup)) return desktop;
  HeadlessOptions options;
  options.firewallMode = [args = setup.args] { return linux_desktop::firewallMode(args); };
  if (setup.args.empty() || setup.args.front() != "--tray") {
    options.pairing = [&config = setup.config] {
      const Config c = config.get();
      const auto ips = net::localIPs();
      return PairingFacts{c.Port, c.Token, ips.empty() ? "" : ips.front().IP};
    };
  }
  return std::make_unique<HeadlessDesktop>(std::move(options));
#else
  (void)setup;
  return std::make_unique<HeadlessDesktop>();
#endif
}

}  // namespace ravo
