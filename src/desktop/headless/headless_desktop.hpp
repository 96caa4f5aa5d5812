#pragma once
// The desktop of a machine without one (a server, a container, a test): nothing on the system
// changes and no program starts. Balloons become log lines; addresses that would open go to
// standard output (never to the log: the PC view address carries the key).
#include "desktop/desktop.hpp"
#include "desktop/headless/terminal_pairing.hpp"

namespace ravo {

struct HeadlessOptions {
  // The facts a normal start prints for pairing a phone from the terminal (startBanner); none
  // for a --tray start.
  std::function<PairingFacts()> pairing;
  // The firewall modes of this system (the command line tells adding from removing); without
  // them adding fails (status 1) and removing finds nothing to remove (status 0).
  std::function<int()> firewallMode;
};

class HeadlessDesktop final : public Desktop {
 public:
  explicit HeadlessDesktop(HeadlessOptions options = {}) : options_(std::move(options)) {}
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

 private:
  HeadlessOptions options_;
};

// The log line of a balloon: "balloon: TITLE — TEXT" with line feeds written as \n; a text from
// the phone shows only its length in characters.
std::string balloonLogLine(const Balloon& balloon);

}  // namespace ravo
