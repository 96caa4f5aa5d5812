#pragma once
// The desktop of a freedesktop session (GNOME, KDE, Xfce and the like) through GTK 3: tray
// indicator, notifications, clipboard, file manager and browser, autostart entry, send-to
// entries, and the host firewall through pkexec.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/clipboard_watch.hpp"
#include "desktop/desktop.hpp"
#include "desktop/desktop_factory.hpp"
#include "desktop/linux/gtk_clipboard.hpp"
#include "desktop/linux/gtk_main_thread.hpp"

namespace ravo::linux_desktop {

class GtkTray;
class DesktopNotifications;

class LinuxDesktop final : public Desktop {
 public:
  // The desktop when a graphical session answers (DISPLAY or WAYLAND_DISPLAY set and GTK
  // initialises on this thread, which then is the GTK thread); nothing otherwise.
  static std::unique_ptr<LinuxDesktop> start(const DesktopSetup& setup);
  ~LinuxDesktop() override;

  DesktopCaps caps() const override { return caps_; }
  std::string sendToApp() const override { return sendToApp_; }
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
  LinuxDesktop(const DesktopSetup& setup, bool wayland);
  bool askYesNo(const std::string& question);
  std::string pcViewAddress() const;
  void openPcView();
  void refreshTray();

  ConfigStore& config_;
  const std::filesystem::path exe_;
  const std::vector<std::string> args_;
  const bool wayland_;
  std::filesystem::path iconFile_;
  DesktopCaps caps_;
  std::string sendToApp_;

  GtkMainThread gtk_;
  GtkClipboard clipboard_;
  // Linux keeps LF line breaks on the clipboard, so the ignored text is kept in that form.
  ClipboardIgnore ignored_;
  // GTK thread only, from runTray on.
  std::unique_ptr<GtkTray> tray_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::atomic<bool> trayRuns_{false};
  std::function<void()> exitProgram_;
};

}  // namespace ravo::linux_desktop
