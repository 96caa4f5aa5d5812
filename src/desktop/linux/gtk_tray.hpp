#pragma once
// The tray: an indicator (StatusNotifierItem, or an XEmbed icon where only such a host runs)
// with the program's menu. GTK thread only.
#include <filesystem>
#include <functional>
#include <string>

struct _AppIndicator;
struct _GtkWidget;

namespace ravo::linux_desktop {

struct TrayMenu {
  std::function<void()> openPcView;
  std::function<void()> openIncoming;
  std::function<void()> switchAutostart;
  std::function<void()> requestFirewall;
  std::function<void()> exit;
  // Read each time the menu is shown.
  std::function<bool()> autostartOn;
  std::function<bool()> firewallEntryShown;
};

// Menu texts, in menu order (the separators are not listed).
inline constexpr const char* kOpenText = "Ravo'yu aç";
inline constexpr const char* kIncomingText = "Gelen dosyalar klasörü";
inline constexpr const char* kAutostartText = "Oturum açılınca başlat";
inline constexpr const char* kFirewallText = "Güvenlik duvarı iznini ver…";
inline constexpr const char* kExitText = "Çıkış";

class GtkTray {
 public:
  // `iconFile` is a PNG; its folder becomes the indicator's icon folder.
  GtkTray(const std::filesystem::path& iconFile, const std::string& toolTip, TrayMenu menu);
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  // Brings the check mark and the firewall entry up to date.
  void refresh();

 private:
  TrayMenu menu_;
  _AppIndicator* indicator_ = nullptr;
  _GtkWidget* autostartItem_ = nullptr;
  _GtkWidget* firewallItem_ = nullptr;
  bool refreshing_ = false;
};

// True when a tray host answers: a StatusNotifierWatcher on the session bus, or (on X11) an
// owner of the system-tray selection.
bool trayHostAnswers();

}  // namespace ravo::linux_desktop
