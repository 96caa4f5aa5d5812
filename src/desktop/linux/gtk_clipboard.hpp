#pragma once
// The clipboard on GTK: writing texts and file lists, and the two things the shared watcher
// (desktop/clipboard_watch.hpp) asks of it, a change counter and a read. The writers and the
// read may be called from any thread; the GTK work runs on the GTK thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/linux/gtk_main_thread.hpp"

namespace ravo::linux_desktop {

class GtkClipboard {
 public:
  explicit GtkClipboard(GtkMainThread& gtk);

  // "" on success, else the error text.
  std::string setText(std::string_view text);
  std::string setFiles(const std::vector<std::filesystem::path>& files);

  // Counts the clipboard's owner changes from the first call on (GTK thread). The count starts
  // at 1, so the first look reads what is already there.
  void countChanges();
  std::uint32_t changes() const { return changes_; }

  // The clipboard's text; nothing when it holds none, or holds a secret that a password manager
  // marked as such.
  std::optional<std::string> readText();

  // Hands what the program put on the clipboard to a clipboard manager, where one runs, so that
  // it outlives the program. GTK thread.
  void storeBeforeExit();

 private:
  GtkMainThread& gtk_;
  std::atomic<std::uint32_t> changes_{1};
};

}  // namespace ravo::linux_desktop
