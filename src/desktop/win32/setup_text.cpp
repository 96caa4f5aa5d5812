#include "desktop/win32/setup_text.hpp"

#include "platform/wide_text.hpp"

namespace ravo::win {

std::array<std::string, 5> firewallCommands(std::string_view exe, int port) {
  const std::string program(exe);
  const std::string rule = "netsh advfirewall firewall ";
  const std::string allow = "add rule name=\"Ravo\" dir=in action=allow ";
  return {
      rule + "delete rule name=all program=\"" + program + "\"",
      rule + "delete rule name=\"Ravo\"",
      rule + allow + "program=\"" + program + "\" enable=yes profile=any",
      rule + allow + "protocol=TCP localport=" + std::to_string(port) + "-" +
          std::to_string(port + 1) + " enable=yes profile=any",
      rule + allow + "protocol=UDP localport=5353 enable=yes profile=any",
  };
}

std::string autostartData(std::string_view exe) {
  return "\"" + std::string(exe) + "\" --tray";
}

std::string powershellQuote(std::string_view s) {
  // U+2018 to U+201B are E2 80 98 to E2 80 9B in UTF-8.
  std::string out = "'";
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      out += "''";
    } else if (s.substr(i, 2) == "\xE2\x80" && i + 2 < s.size() &&
               static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
               static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
      out.append(s.substr(i, 3)).append(s.substr(i, 3));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out + "'";
}

std::string sendToScript(std::string_view shortcut, std::string_view exe) {
  return "$s=(New-Object -ComObject WScript.Shell).CreateShortcut(" + powershellQuote(shortcut) +
         ");$s.TargetPath=" + powershellQuote(exe) +
         ";$s.Arguments='--send';$s.IconLocation=" + powershellQuote(std::string(exe) + ",0") +
         ";$s.Description='Ravo ile iPhone''a gönder';$s.Save()";
}

std::string encodedCommand(std::string_view script) {
  std::string bytes;
  for (char16_t unit : utf16FromUtf8(script)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return base64(bytes);
}

std::string base64(std::string_view bytes) {
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace ravo::win
