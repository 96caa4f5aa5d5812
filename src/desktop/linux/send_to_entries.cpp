#include "desktop/linux/send_to_entries.hpp"

#include "desktop/linux/desktop_entry.hpp"
#include "desktop/linux/user_files.hpp"
#include "desktop/linux/xml_text.hpp"

namespace ravo::linux_desktop {
namespace {

using std::filesystem::perms;
constexpr perms kReadable =
    perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
constexpr perms kRunnable = kReadable | perms::owner_exec | perms::group_exec | perms::others_exec;

// Marks this program's action among the user's others.
constexpr std::string_view kThunarId = "<unique-id>ravo-send</unique-id>";

std::string thunarAction(const std::filesystem::path& exe) {
  return "<action>\n"
         "\t<icon>ravo</icon>\n"
         "\t<name>" +
         xmlEscape(kSendToName) + "</name>\n\t" + std::string(kThunarId) +
         "\n"
         "\t<command>" +
         xmlEscape(shellQuote(exe.string()) + " --send %F") +
         "</command>\n"
         "\t<description>Ravo ile iPhone&apos;a gönder</description>\n"
         "\t<patterns>*</patterns>\n"
         "\t<audio-files/>\n\t<image-files/>\n\t<other-files/>\n\t<text-files/>\n"
         "\t<video-files/>\n"
         "</action>\n";
}

}  // namespace

std::string shellQuote(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string nautilusScript(const std::filesystem::path& exe) {
  return "#!/bin/sh\n"
         "# Sends the selected files to the phone through Ravo.\n"
         "exec " +
         shellQuote(exe.string()) + " --send \"$@\"\n";
}

std::string dolphinServiceMenu(const std::filesystem::path& exe) {
  return "[Desktop Entry]\n"
         "Type=Service\n"
         "MimeType=all/allfiles;\n"
         "Actions=ravoSend;\n"
         "X-KDE-Priority=TopLevel\n"
         "\n"
         "[Desktop Action ravoSend]\n"
         "Name=" +
         std::string(kSendToName) +
         "\n"
         "Icon=ravo\n"
         "Exec=" +
         execValue(exe.string(), {"--send"}, "%F") + "\n";
}

std::optional<std::string> thunarActions(std::optional<std::string_view> current,
                                         const std::filesystem::path& exe) {
  const std::string action = thunarAction(exe);
  if (!current)
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + action + "</actions>\n";
  std::string text(*current);
  const auto id = text.find(kThunarId);
  if (id != std::string::npos) {
    const auto begin = text.rfind("<action>", id);
    const auto end = text.find("</action>", id);
    if (begin == std::string::npos || end == std::string::npos) return std::nullopt;
    auto stop = end + std::string_view("</action>").size();
    if (stop < text.size() && text[stop] == '\n') ++stop;
    return text.replace(begin, stop - begin, action);
  }
  const auto close = text.rfind("</actions>");
  if (close == std::string::npos) return std::nullopt;
  return text.insert(close, action);
}

std::vector<SendToEntry> sendToEntries() {
  return {
      {FileManager::nautilus, "Dosyalar", dataHome() / "nautilus" / "scripts" / kSendToName},
      {FileManager::dolphin, "Dolphin", dataHome() / "kio" / "servicemenus" / "ravo-send.desktop"},
      {FileManager::thunar, "Thunar", configHome() / "Thunar" / "uca.xml"},
  };
}

bool writeSendToEntry(const SendToEntry& entry, const std::filesystem::path& exe) {
  switch (entry.fileManager) {
    case FileManager::nautilus:
      return writeTextFile(entry.file, nautilusScript(exe), kRunnable);
    // Dolphin runs a service menu from the user's folder only when it is executable.
    case FileManager::dolphin:
      return writeTextFile(entry.file, dolphinServiceMenu(exe), kRunnable);
    case FileManager::thunar: {
      const auto current = readTextFile(entry.file);
      std::optional<std::string_view> view;
      if (current) view = *current;
      const auto updated = thunarActions(view, exe);
      return updated && writeTextFile(entry.file, *updated, kReadable);
    }
  }
  return false;
}

}  // namespace ravo::linux_desktop
