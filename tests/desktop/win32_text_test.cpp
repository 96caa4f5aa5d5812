// The texts and byte blocks of the Windows desktop; built and run on every system.
#include <gtest/gtest.h>

#include "desktop/win32/clipboard_blocks.hpp"
#include "desktop/win32/setup_text.hpp"
#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

// Writes each unit low byte first, whatever the byte order of the machine running the test: U+015F
// becomes 5F 01.
std::string le16(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

TEST(Win32Text, ClipboardBlocks) {
  EXPECT_EQ(utf16Bytes("aş😀"), le16(u"aş😀") + std::string(2, '\0'));
  const std::string block = dropFilesBlock({"C:\\x\\a.txt"});
  // 20 bytes of header, 10 characters of path at 2 bytes each, and 4 bytes of terminators make 44.
  ASSERT_EQ(block.size(), 44u);
  // The explicit length keeps the literal from ending at its first zero byte. The leading 0x14 is
  // 20, the offset at which the names start.
  EXPECT_EQ(block.substr(0, 20), std::string("\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0", 20));
  EXPECT_EQ(block.substr(20), le16(u"C:\\x\\a.txt") + std::string(4, '\0'));
  // Each name has its own two-byte terminator, and one more ends the list, hence 2 zero bytes
  // after "a" but 4 after "b".
  EXPECT_EQ(dropFilesBlock({"a", "b"}).substr(20),
            le16(u"a") + std::string(2, '\0') + le16(u"b") + std::string(4, '\0'));
}

TEST(Win32Text, FittingIntoAFixedArrayCutsAtACodeUnit) {
  EXPECT_EQ(fitUtf16(std::string(63, 'x'), 64), std::u16string(63, u'x') + u'\0');
  // The limit counts the terminator: 64 units hold 63 characters, so 70 are cut to 63. Shorter
  // text is not padded, as the empty string's single unit shows.
  EXPECT_EQ(fitUtf16(std::string(70, 'x'), 64), std::u16string(63, u'x') + u'\0');
  EXPECT_EQ(fitUtf16(std::string(300, 'y'), 256).size(), 256u);
  EXPECT_EQ(fitUtf16("", 128), std::u16string(1, u'\0'));
}

TEST(Win32Text, Utf16Conversions) {
  // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
  // The invalid byte becomes a single U+FFFD.
  EXPECT_EQ(utf16FromUtf8("ç\xff"
                          "b"),
            u"ç\uFFFDb");
  // A high surrogate without its partner becomes U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(utf8FromUtf16(u"a\xD800"
                          "b"),
            "a\xEF\xBF\xBD"
            "b");
  // Reading stops at the first zero unit or at the given count, whichever comes first, so "cd"
  // behind the zero is not seen.
  const char16_t units[] = {u'a', u'b', 0, u'c', u'd'};
  EXPECT_EQ(utf8FromUtf16Units(units, 5), "ab");
  EXPECT_EQ(utf8FromUtf16Units(units, 1), "a");
  EXPECT_EQ(utf8FromUtf16Units(nullptr, 5), "");
  EXPECT_EQ(utf8FromUtf16(utf16FromUtf8("İstanbul ğüşıöç 😀")), "İstanbul ğüşıöç 😀");
}

TEST(Win32Text, FirewallCommandLines) {
  const auto commands = firewallCommands("C:\\Tools\\app.exe", 8775);
  // The deletions come before the additions, so that running the list again does not pile up
  // rules.
  EXPECT_EQ(commands[0],
            "netsh advfirewall firewall delete rule name=all program=\"C:\\Tools\\app.exe\"");
  EXPECT_EQ(commands[1], "netsh advfirewall firewall delete rule name=\"Ravo\"");
  EXPECT_EQ(commands[2],
            "netsh advfirewall firewall add rule name=\"Ravo\" dir=in action=allow "
            "program=\"C:\\Tools\\app.exe\" enable=yes profile=any");
  // The range covers the given port and the one after it.
  EXPECT_EQ(commands[3],
            "netsh advfirewall firewall add rule name=\"Ravo\" dir=in action=allow protocol=TCP "
            "localport=8775-8776 enable=yes profile=any");
  EXPECT_EQ(commands[4],
            "netsh advfirewall firewall add rule name=\"Ravo\" dir=in action=allow protocol=UDP "
            "localport=5353 enable=yes profile=any");
  EXPECT_EQ(autostartData("C:\\Tools\\app.exe"), "\"C:\\Tools\\app.exe\" --tray");
  EXPECT_EQ(kFirewallQuestion.size(), 209u);
}

TEST(Win32Text, SendToScript) {
  EXPECT_EQ(sendToScript("C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\SendTo\\"
                         "iPhone'a Gönder.lnk",
                         "C:\\Tools\\app.exe"),
            "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('C:\\Users\\user\\AppData\\"
            "Roaming\\Microsoft\\Windows\\SendTo\\iPhone''a Gönder.lnk');$s.TargetPath='C:\\Tools\\"
            "app.exe';$s.Arguments='--send';$s.IconLocation='C:\\Tools\\app.exe,0';$s."
            "Description='Ravo ile iPhone''a gönder';$s.Save()");
  // PowerShell takes the curly single quotes for string delimiters too, so each is doubled like
  // the plain apostrophe; curly double quotes cannot end a single-quoted string.
  const std::pair<std::string_view, std::string_view> quotes[] = {
      {"C:\\Team's Tools\\app.exe", "'C:\\Team''s Tools\\app.exe'"},
      {"C:\\Ali’s\\app.exe", "'C:\\Ali’’s\\app.exe'"},  // U+2019
      {"‘a‛", "'‘‘a‛‛'"},                               // U+2018, U+201B
      {"“quoted” – Özet", "'“quoted” – Özet'"},         // U+201C on: left alone
      {"C:\\plain\\ravo.exe", "'C:\\plain\\ravo.exe'"},
  };
  for (const auto& [in, out] : quotes) EXPECT_EQ(powershellQuote(in), out) << in;
}

TEST(Win32Text, EncodedCommandIsBase64OfUtf16le) {
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  // Bytes above 0x7F must be treated as unsigned, or sign extension would spoil the neighbouring
  // 6-bit groups.
  EXPECT_EQ(base64("\xff\xfe\xfd"), "//79");
  // "dir" is encoded as 64 00 69 00 72 00, the UTF-16LE that PowerShell expects.
  EXPECT_EQ(encodedCommand("dir"), "ZABpAHIA");
  EXPECT_EQ(encodedCommand("ö"), "9gA=");
}

}  // namespace
}  // namespace ravo::win
