#pragma once
// Everything the program asks of the desktop it runs on. Handlers and the start sequence call
// only this; win32/, headless/ and fake/ carry it out.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravo {

struct Balloon {
  std::string title;
  std::string text;
  // The text came from the phone (often a password): shown on screen, never written to a log.
  bool textFromPhone = false;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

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

  // Firewall question at start (only where one can be asked); Send To entry (in the background).
  virtual void ensureFirewall() = 0;
  virtual void ensureSendTo() = 0;
  // Opens the PC view in an application window.
  virtual void openAppWindow(std::string_view url) = 0;
  virtual void showError(std::string_view text) = 0;
  // Watches the PC clipboard and hands each new text to `offer` (from the watcher's own thread).
  virtual void startClipboardWatcher(std::function<void(std::string)> offer) = 0;
  // Runs the tray on the calling (main) thread; `exitProgram` is the Exit command.
  virtual void runTray(std::function<void()> exitProgram) = 0;
};

}  // namespace ravo
