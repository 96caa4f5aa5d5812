#pragma once
// Notifications through the session's notification service (libnotify). GTK thread only.
#include <filesystem>
#include <functional>
#include <string>

namespace ravo::linux_desktop {

class DesktopNotifications {
 public:
  // `icon` is shown beside each notification; a click on one runs `onClick`.
  DesktopNotifications(std::filesystem::path icon, std::function<void()> onClick);
  ~DesktopNotifications();

  // Dropped when no notification service answers (the call then fails within milliseconds).
  void show(const std::string& title, const std::string& text);

 private:
  std::filesystem::path icon_;
  std::function<void()> onClick_;
  bool bodyMarkup_ = false;  // the service reads markup in the text: escape it
};

}  // namespace ravo::linux_desktop
