#pragma once
// The clipboard bridge on GTK: writing texts and file lists, and watching for new texts to offer
// to the phone. All GTK work runs on the GTK thread; the writers may be called from any thread.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/linux/gtk_main_thread.hpp"

namespace ravo::linux_desktop {

class GtkClipboard {
 public:
  explicit GtkClipboard(GtkMainThread& gtk);

  void ignoreNextClip(std::string_view text);
  // "" on success, else the error text.
  std::string setText(std::string_view text);
  std::string setFiles(const std::vector<std::filesystem::path>& files);

  // Every 700 ms while `watching()` holds, a clipboard that changed since the last look is read
  // once; a text that is neither empty, nor the ignored text, nor marked secret by a password
  // manager goes to `offer` (called on the GTK thread).
  void startWatching(std::function<bool()> watching, std::function<void(std::string)> offer);

  // Hands what the program put on the clipboard to a clipboard manager, where one runs, so that
  // it outlives the program. GTK thread.
  void storeBeforeExit();

 private:
  void poll();
  void readText();

  GtkMainThread& gtk_;
  std::mutex ignoreMutex_;  // guards ignored_ only
  std::string ignored_;
  std::function<bool()> watching_;
  std::function<void(std::string)> offer_;
  // GTK thread only. The owner-change signal counts changes; the first look reads what is
  // already there.
  unsigned changes_ = 1;
  unsigned handled_ = 0;
  bool reading_ = false;
};

}  // namespace ravo::linux_desktop
