#pragma once
// "iPhone'a Gönder" in the file managers' context menus, each through its own mechanism for
// user actions: a Nautilus script, a Dolphin service menu, a Thunar custom action. Each runs
// the executable with --send and the selected paths. None registers a MIME type, so the program
// never joins an "Open with" list.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravo::linux_desktop {

inline constexpr std::string_view kSendToName = "iPhone'a Gönder";

// `text` in single quotes for a POSIX shell, a single quote inside written as '\''.
std::string shellQuote(std::string_view text);

// The Nautilus script: Nautilus passes the selected local files as arguments.
std::string nautilusScript(const std::filesystem::path& exe);

// The Dolphin service menu (files only, not folders).
std::string dolphinServiceMenu(const std::filesystem::path& exe);

// Thunar keeps every custom action in one file: `current` (nothing when the file does not
// exist yet) with this program's action added, or replaced when it is there already. Nothing
// when `current` is not a list of actions that can be edited safely.
std::optional<std::string> thunarActions(std::optional<std::string_view> current,
                                         const std::filesystem::path& exe);

enum class FileManager { nautilus, dolphin, thunar };

struct SendToEntry {
  FileManager fileManager;
  std::string displayName;  // what the PC view's hint calls it
  std::filesystem::path file;
};

// Where each file manager's entry lives, under the user's folders.
std::vector<SendToEntry> sendToEntries();

// Writes the entry for one file manager; false when it could not be written.
bool writeSendToEntry(const SendToEntry& entry, const std::filesystem::path& exe);

}  // namespace ravo::linux_desktop
