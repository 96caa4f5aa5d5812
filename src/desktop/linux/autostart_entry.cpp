/*
 * Writes, reads and removes the desktop entry that starts the program at login. The quoting and
 * parsing of its Exec line are left to desktop_entry, so a path written by writeAutostart comes
 * back unquoted from readAutostart.
 */
#include "desktop/linux/autostart_entry.hpp"

#include "desktop/linux/desktop_entry.hpp"
#include "desktop/linux/user_files.hpp"

namespace ravo::linux_desktop {

std::filesystem::path autostartEntryPath() {
  return configHome() / "autostart" / "ravo.desktop";
}

std::string autostartEntryText(const std::filesystem::path& exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Ravo\n"
         "Comment=Telefon ile bilgisayar arasında dosya ve metin aktarımı\n"
         "Exec=" +
         execValue(exe.string(), {"--tray"}) +
         "\n"
         "Icon=ravo\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// Argument boundaries are lost in the result: Exec="/opt/my app/ravo" --tray gives /opt/my
// app/ravo --tray, which suits comparing or showing but not running.
std::string autostartCommand(std::string_view entryText) {
  if (entryValue(entryText, "Hidden") == "true") return {};
  if (entryValue(entryText, "X-GNOME-Autostart-enabled") == "false") return {};
  const auto exec = entryValue(entryText, "Exec");
  if (!exec) return {};
  const auto arguments = parseExecValue(*exec);
  if (!arguments || arguments->empty()) return {};
  std::string command;
  for (const auto& argument : *arguments) {
    if (!command.empty()) command += ' ';
    command += argument;
  }
  return command;
}

// An entry that cannot be read gives the same "" as one that is disabled.
std::string readAutostart(const std::filesystem::path& entry) {
  const auto text = readTextFile(entry);
  return text ? autostartCommand(*text) : std::string();
}

void writeAutostart(const std::filesystem::path& entry, const std::filesystem::path& exe) {
  using std::filesystem::perms;
  writeTextFile(entry, autostartEntryText(exe),
                perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

// The error_code overload keeps a failed removal from throwing; a missing entry is no error.
void removeAutostart(const std::filesystem::path& entry) {
  std::error_code ec;
  std::filesystem::remove(entry, ec);
}

}  // namespace ravo::linux_desktop
