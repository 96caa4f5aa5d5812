#pragma once
// Everything the program asks of the desktop it runs on. Handlers and the start sequence call
// only this; win32/, headless/ and fake/ carry it out, and makeDesktop (desktop_factory.hpp)
// picks the one for this system.
//
// Every operation may be called from any thread once the configuration is loaded, also before
// runTray: what needs no tray is done at once, what does is kept until the tray runs, and a
// balloon asked for before the tray exists is dropped.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravo {

// The window state shellExec asks for when it opens something for the user (SW_SHOWNORMAL).
inline constexpr int kShowNormal = 1;

struct Balloon {
  std::string title;
  std::string text;
  // The text came from the phone (often a password): shown on screen, never written to a log.
  bool textFromPhone = false;
};

// What this desktop can do; the state document reports it so the PC view hides the switches and
// banners of missing features.
struct DesktopCaps {
  bool tray = false;       // an icon with a menu and balloons
  bool clipWatch = false;  // the PC clipboard is watched and offered to the phone
  bool autostart = false;  // autostartValue/setAutostart reach a real entry
  bool firewall = false;   // requestFirewall can open the firewall
  bool sendTo = false;     // a send-to entry in the file manager hands files over
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual DesktopCaps caps() const = 0;
  // The program that shows the send-to entry ("Explorer"); "" when there is none.
  virtual std::string sendToApp() const = 0;

  // --- operations the handlers call ---

  // A later clipboard change to exactly this text (as setClipboardText writes it) is not offered
  // to the phone. Called right before setClipboardText with the same text.
  virtual void ignoreNextClip(std::string_view text) = 0;
  // "" on success, else the error text ("pano meşgul", "bellek ayrılamadı", ...).
  virtual std::string setClipboardText(std::string_view text) = 0;
  virtual std::string setClipboardFiles(const std::vector<std::filesystem::path>& files) = 0;
  // Dropped silently while the tray does not exist; never looks at the Notify switch.
  virtual void notify(const Balloon& balloon) = 0;
  // The shell's default action (or `verb`) for `file`; true when the shell reports success.
  virtual bool shellExec(std::string_view verb, std::string_view file, std::string_view params,
                         int showCommand) = 0;
  virtual void revealInExplorer(const std::filesystem::path& file) = 0;
  // Empty when there is no autostart entry or it cannot be read.
  virtual std::string autostartValue() = 0;
  virtual void setAutostart(bool on) = 0;
  // Asks for elevation and adds the firewall rules; records the outcome in the configuration.
  // Blocks the calling thread (up to a minute).
  virtual bool requestFirewall() = 0;

  // --- what the start sequence needs ---

  // The elevated firewall mode ("--firewall"): adds the rules; the result is the exit status.
  virtual int addFirewallRules() = 0;
  // The elevated mode that undoes it ("--firewall-remove", run when the program is uninstalled):
  // deletes the rules that addFirewallRules adds, found by their names; the result is the exit
  // status (0 also when there were none).
  virtual int removeFirewallRules() = 0;

  // Firewall question at start (only where one can be asked); Send To entry (in the background).
  virtual void ensureFirewall() = 0;
  virtual void ensureSendTo() = 0;
  // Opens the PC view in an application window.
  virtual void openAppWindow(std::string_view url) = 0;
  virtual void showError(std::string_view text) = 0;
  // Watches the PC clipboard while Config.WatchPCClip is on (with it off the clipboard is not
  // read at all) and hands each new text to `offer` (from the watcher's own thread).
  virtual void startClipboardWatcher(std::function<void(std::string)> offer) = 0;
  // Runs the tray on the calling (main) thread until its loop ends. `exitProgram` (write the
  // history, end the process) is called for the Exit command and when the session ends
  // (log-off, shutdown); the caller calls it too when runTray returns.
  virtual void runTray(std::function<void()> exitProgram) = 0;
};

}  // namespace ravo
