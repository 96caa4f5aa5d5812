#pragma once
// A desktop for tests: records every call in order and answers as told.
#include <mutex>
#include <string>
#include <vector>

#include "desktop/desktop.hpp"

namespace ravo {

class FakeDesktop final : public Desktop {
 public:
  // One entry per call that acts on the desktop (reads are not recorded), such as
  // "setClipboardText x", "notify Title|text" ("|phone" added for a text from the phone).
  std::vector<std::string> calls() const;
  void clearCalls();

  // Answers of the operations that return something.
  std::string clipboardError;
  bool shellResult = true;
  std::string autostart;
  bool firewallResult = true;
  int firewallModeStatus = 0;
  DesktopCaps capabilities;
  std::string sendToAppName;

  DesktopCaps caps() const override { return capabilities; }
  std::string sendToApp() const override { return sendToAppName; }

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

  // The watcher's callback, to offer clipboard texts by hand.
  std::function<void(std::string)> clipboardOffer;

 private:
  void record(std::string call);
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace ravo
