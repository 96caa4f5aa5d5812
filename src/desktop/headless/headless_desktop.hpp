#pragma once
// The desktop of a machine without one (a server, a container, a test): nothing on the system
// changes and no program starts. Balloons become log lines; addresses that would open go to
// standard output (never to the log: the PC view address carries the key).
#include "desktop/desktop.hpp"

namespace ravo {

class HeadlessDesktop final : public Desktop {
 public:
  DesktopCaps caps() const override { return {}; }
  std::string sendToApp() const override { return {}; }
  void ignoreNextClip(std::string_view text) override;
  std::string setClipboardText(std::string_view text) override;
  std::string setClipboardFiles(const std::vector<std::filesystem::path>& files) override;
  void notify(const Balloon& balloon) override;
  bool shellExec(std::string_view verb, std::string_view file, std::string_view params,
                 int showCommand) override;
  void revealInExplorer(const std::filesystem::path& file) override;
  std::string autostartValue() override;
  void setAutostart(bool on) override;
  bool requestFirewall() override;
  int addFirewallRules() override;
  int removeFirewallRules() override;
  void ensureFirewall() override;
  void ensureSendTo() override;
  void openAppWindow(std::string_view url) override;
  void showError(std::string_view text) override;
  void startClipboardWatcher(std::function<void(std::string)> offer) override;
  void runTray(std::function<void()> exitProgram) override;
};

// The log line of a balloon: "balloon: TITLE — TEXT" with line feeds written as \n; a text from
// the phone shows only its length in characters.
std::string balloonLogLine(const Balloon& balloon);

}  // namespace ravo
