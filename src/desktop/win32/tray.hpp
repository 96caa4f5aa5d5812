#pragma once
// The notification-area icon: a hidden window that owns it, its menu, the balloons and the
// message loop of the main thread.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "desktop/desktop.hpp"
#include "desktop/desktop_factory.hpp"

namespace ravo::win {

class Tray {
 public:
  // `desktop` carries out the menu's commands (open, autostart, firewall).
  Tray(const DesktopSetup& setup, Desktop& desktop);

  // Creates the window and the icon and runs the loop until the window is destroyed. The Exit
  // command and the end of the session call `exitProgram`.
  void run(std::function<void()> exitProgram);

  // Dropped while the window does not exist yet.
  void notify(const Balloon& balloon);

  // For the window procedure.
  long long handle(void* window, unsigned message, unsigned long long wParam, long long lParam);

 private:
  void addIcon();
  void showMenu();
  void removeIcon();
  std::string pcViewAddress() const;

  ConfigStore& config_;
  std::string exe_;
  std::string_view iconBytes_;
  Desktop& desktop_;
  std::function<void()> exitProgram_;
  void* icon_ = nullptr;
  unsigned taskbarCreated_ = 0;
  std::mutex windowMutex_;  // the tray window lock: the handle, and one balloon at a time
  void* window_ = nullptr;
};

}  // namespace ravo::win
