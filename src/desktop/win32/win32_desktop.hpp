#pragma once
// The Windows desktop: clipboard, tray and balloons, the shell, and the set-up of firewall,
// autostart and Send To. Needs no tray for anything but balloons, so every call is carried out
// at once; a balloon before the tray exists is dropped.
#include "desktop/clipboard_watch.hpp"
#include "desktop/desktop.hpp"
#include "desktop/desktop_factory.hpp"
#include "desktop/win32/clipboard.hpp"
#include "desktop/win32/tray.hpp"

namespace ravo::win {

class Win32Desktop final : public Desktop {
 public:
  explicit Win32Desktop(const DesktopSetup& setup);

  DesktopCaps caps() const override;
  std::string sendToApp() const override { return "Explorer"; }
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
  ConfigStore& config_;
  std::filesystem::path exePath_;
  std::string exe_;  // UTF-8, as recorded in the configuration
  Clipboard clipboard_;
  ClipboardIgnore ignore_;
  Tray tray_;
};

}  // namespace ravo::win
