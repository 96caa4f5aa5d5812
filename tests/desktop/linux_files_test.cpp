// The text files through which the Linux desktop sets itself up: autostart, the file managers'
// send-to entries, the firewall commands.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "desktop/linux/autostart_entry.hpp"
#include "desktop/linux/desktop_entry.hpp"
#include "desktop/linux/firewall_commands.hpp"
#include "desktop/linux/send_to_entries.hpp"
#include "support/temp_folder.hpp"

namespace ravo::linux_desktop {
namespace {

// Paths that need every quoting rule: blanks, quotes, the characters escaped inside quotes, a
// percent sign that is no field code, and non-ASCII letters.
const std::vector<std::string> kAwkwardPaths = {
    "/usr/bin/ravo",
    "/opt/Ravo Uygulaması/ravo",
    "/home/ali/Team's \"Tools\"/ravo",
    "/home/ali/$HOME `x` \\back/100%/ravo",
    "/home/ali/a;b&c|d>e<f~g*h?i#j(k)/ravo",
};

int shellStatus(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DesktopEntry, ExecValuesQuoteWhatTheyMustAndReadBackExactly) {
  EXPECT_EQ(execValue("/usr/bin/ravo", {"--tray"}), "/usr/bin/ravo --tray");
  EXPECT_EQ(execValue("/opt/a b/ravo", {"--send"}, "%F"), "\"/opt/a b/ravo\" --send %F");
  // Inside quotes \" and \$; then the value's own escape doubles every backslash.
  EXPECT_EQ(execArgument("/x\"$y"), "\"/x\\\\\"\\\\$y\"");
  EXPECT_EQ(execArgument("/100%"), "/100%%");
  for (const auto& path : kAwkwardPaths) {
    const auto back = parseExecValue(execValue(path, {"--send"}, "%F"));
    ASSERT_TRUE(back) << path;
    EXPECT_EQ(*back, (std::vector<std::string>{path, "--send"}));
  }
  EXPECT_FALSE(parseExecValue("\"/open quote --tray"));
  EXPECT_FALSE(parseExecValue("/bad\\q"));
}

TEST(Autostart, TheEntryPointsAtTheExecutableAndValidates) {
  test::TempFolder folder;
  for (const auto& exe : kAwkwardPaths) {
    const auto entry = folder / "autostart" / "ravo.desktop";
    writeAutostart(entry, exe);
    const std::string command = readAutostart(entry);
    EXPECT_EQ(command, exe + " --tray");
    EXPECT_EQ(shellStatus("desktop-file-validate '" + entry.string() + "'"), 0) << exe;
    removeAutostart(entry);
    EXPECT_EQ(readAutostart(entry), "");
  }
}

TEST(Autostart, AnEntrySwitchedOffCountsAsAbsent) {
  const std::string entry = autostartEntryText("/usr/bin/ravo");
  EXPECT_EQ(autostartCommand(entry), "/usr/bin/ravo --tray");
  EXPECT_EQ(autostartCommand(entry + "Hidden=true\n"), "");
  std::string off = entry;
  off.replace(off.find("enabled=true"), 12, "enabled=false");
  EXPECT_EQ(autostartCommand(off), "");
  // A key of another group is not the entry's own.
  EXPECT_EQ(autostartCommand("[Desktop Action x]\nExec=/usr/bin/ravo\n"), "");
}

TEST(SendTo, TheNautilusScriptHandsEveryPathOverUnchanged) {
  test::TempFolder folder;
  for (const auto& name : {std::string("ravo"), std::string("it's $me")}) {
    // A stand-in executable that writes its arguments one a line.
    const auto exe = folder / name;
    test::writeText(exe, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n");
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    const auto script = folder / "script";
    test::writeText(script, nautilusScript(exe));
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const auto out = folder / "args";
    ASSERT_EQ(shellStatus("OUT='" + out.string() + "' '" + script.string() +
                          "' '/a b/c.jpg' '/x/\"q\"' '/y/$z'"),
              0);
    EXPECT_EQ(test::readText(out), "--send\n/a b/c.jpg\n/x/\"q\"\n/y/$z\n");
  }
}

TEST(SendTo, TheDolphinMenuRunsTheExecutableWithTheSelection) {
  const std::string menu = dolphinServiceMenu("/opt/a b/ravo");
  EXPECT_NE(menu.find("Exec=\"/opt/a b/ravo\" --send %F\n"), std::string::npos);
  EXPECT_NE(menu.find("Name=iPhone'a Gönder\n"), std::string::npos);
  // Files only: all/allfiles leaves folders out; nothing that registers an opener.
  EXPECT_NE(menu.find("MimeType=all/allfiles;\n"), std::string::npos);
  EXPECT_EQ(menu.find("Type=Application"), std::string::npos);
}

TEST(SendTo, TheThunarActionJoinsTheUsersOwnAndIsReplacedInPlace) {
  const auto fresh = thunarActions(std::nullopt, "/opt/it's/ravo");
  ASSERT_TRUE(fresh);
  EXPECT_NE(
      fresh->find("<command>&apos;/opt/it&apos;\\&apos;&apos;s/ravo&apos; --send %F</command>"),
      std::string::npos);

  const std::string own =
      "<?xml version=\"1.0\"?>\n<actions>\n<action>\n\t<name>Terminal</name>\n"
      "\t<unique-id>1-1</unique-id>\n\t<command>xterm</command>\n</action>\n</actions>\n";
  const auto added = thunarActions(own, "/usr/bin/ravo");
  ASSERT_TRUE(added);
  EXPECT_NE(added->find("<command>xterm</command>"), std::string::npos);
  const auto moved = thunarActions(*added, "/opt/ravo");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->find("/usr/bin/ravo"), std::string::npos);
  EXPECT_NE(moved->find("&apos;/opt/ravo&apos; --send %F"), std::string::npos);
  EXPECT_NE(moved->find("<command>xterm</command>"), std::string::npos);
  EXPECT_EQ(moved->size(),
            added->size() + std::string("/opt/ravo").size() - std::string("/usr/bin/ravo").size());

  EXPECT_FALSE(thunarActions("not xml at all", "/usr/bin/ravo"));
}

TEST(Firewall, CommandLinesForEachHostFirewall) {
  const auto ufw = openPortSteps(HostFirewall::ufw, 8775, "");
  ASSERT_EQ(ufw.size(), 3u);
  EXPECT_EQ(ufw[0].command, (CommandLine{"ufw", "allow", "8775/tcp", "comment", "Ravo"}));
  EXPECT_EQ(ufw[1].command, (CommandLine{"ufw", "allow", "8776/tcp", "comment", "Ravo"}));
  EXPECT_EQ(ufw[2].command, (CommandLine{"ufw", "allow", "5353/udp", "comment", "Ravo"}));
  EXPECT_EQ(closePortSteps(HostFirewall::ufw, 8775, "")[1].command,
            (CommandLine{"ufw", "delete", "allow", "8776/tcp"}));

  const auto firewalld = openPortSteps(HostFirewall::firewalld, 9000, "home");
  std::vector<std::string> decisive;
  for (const auto& step : firewalld) {
    std::string line;
    for (const auto& word : step.command) line += (line.empty() ? "" : " ") + word;
    if (step.decisive) decisive.push_back(line);
  }
  EXPECT_EQ(decisive, (std::vector<std::string>{
                          "firewall-cmd --permanent --zone=home --add-service=ravo",
                          "firewall-cmd --zone=home --add-port=9000/tcp",
                          "firewall-cmd --zone=home --add-port=9001/tcp",
                          "firewall-cmd --zone=home --add-port=5353/udp",
                      }));
  EXPECT_EQ(firewalld[4].command,
            (CommandLine{"firewall-cmd", "--permanent", "--service=ravo", "--add-port=5353/udp"}));
  EXPECT_TRUE(openPortSteps(HostFirewall::none, 8775, "").empty());
}

TEST(Firewall, UfwIsActiveOnlyWhenItsSettingsSaySo) {
  EXPECT_TRUE(ufwEnabled("# comment\nENABLED=yes\nLOGLEVEL=low\n"));
  EXPECT_TRUE(ufwEnabled("ENABLED=\"yes\""));
  EXPECT_FALSE(ufwEnabled("ENABLED=no\n"));
  EXPECT_FALSE(ufwEnabled("#ENABLED=yes\n"));
  EXPECT_FALSE(ufwEnabled(""));
}

}  // namespace
}  // namespace ravo::linux_desktop
