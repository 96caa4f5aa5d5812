#pragma once
// The texts of the Windows set-up: the firewall commands, the autostart value and the script
// that writes the Send To shortcut. Plain text work, so it is checked on every system.
#include <array>
#include <string>
#include <string_view>

namespace ravo::win {

inline constexpr std::string_view kFirewallQuestion =
    "Ravo'nun telefonunuzla kablosuz konuşabilmesi için Windows Güvenlik Duvarı'nda bir kez izin "
    "vermesi gerekiyor.\n\nŞimdi çıkacak pencerede \"Evet\"e tıklayın.\n(Bunu yalnızca ilk "
    "açılışta soracağım.)";

inline constexpr std::string_view kSendToFile = "iPhone'a Gönder.lnk";

// The five netsh command lines, in order; the third decides the outcome. Each starts with
// "netsh"; the caller starts netsh.exe from the system folder with the line as it is.
std::array<std::string, 5> firewallCommands(std::string_view exe, int port);

// The autostart value: the quoted executable and --tray.
std::string autostartData(std::string_view exe);

// `s` as a PowerShell single-quoted string. PowerShell also takes U+2018 to U+201B for single
// quotes, so those are doubled as well.
std::string powershellQuote(std::string_view s);

// The script that writes the Send To shortcut at `shortcut` for `exe`.
std::string sendToScript(std::string_view shortcut, std::string_view exe);

// `script` as -EncodedCommand takes it: UTF-16LE, then Base64 with padding.
std::string encodedCommand(std::string_view script);

std::string base64(std::string_view bytes);

}  // namespace ravo::win
