// The Windows desktop under Wine: registry, child programs (through recording stand-ins) and the
// tray window.
#include "desktop/win32/win32_desktop.hpp"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/win32/setup_text.hpp"
#include "desktop/win32/shell.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"
#include "support/temp_folder.hpp"

namespace ravo::win {
namespace {

using namespace std::chrono_literals;

void setEnv(const wchar_t* name, const std::filesystem::path& value) {
  ::SetEnvironmentVariableW(name, value.c_str());
  ::_wputenv_s(name, value.c_str());
}

struct DesktopFixture : testing::Test {
  test::TempFolder temp{"-Ağaç Üzüm"};
  std::filesystem::path root = temp.path();
  std::filesystem::path standInLog = root / "stand-in.log";
  std::filesystem::path exe = root / "Programlar" / "ravo.exe";
  ConfigStore config{root / "data", root / "İndirilenler"};
  Win32Desktop desktop{{config, exe, {}, {}}};

  DesktopFixture() {
    setEnv(L"RAVO_STAND_IN_LOG", standInLog);
    setEnv(L"RAVO_STAND_IN_STATUS", L"0");
    setEnv(L"APPDATA", root / "roaming");
  }
  ~DesktopFixture() override { desktop.setAutostart(false); }
  std::vector<std::string> standInCalls() {
    std::vector<std::string> lines;
    std::istringstream in(test::readText(standInLog));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(DesktopFixture, AutostartIsWrittenReadAndDeleted) {
  desktop.setAutostart(true);
  const std::string expected = "\"" + utf8FromPath(exe) + "\" --tray";
  EXPECT_EQ(desktop.autostartValue(), expected);
  EXPECT_EQ(runSystemProgram(L"reg.exe",
                             "reg query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run "
                             "/v Ravo"),
            0u);
  desktop.setAutostart(false);
  EXPECT_EQ(desktop.autostartValue(), "");
  EXPECT_EQ(runSystemProgram(L"reg.exe",
                             "reg query HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run "
                             "/v Ravo"),
            1u);

  // A value longer than the 4096-byte read buffer counts as absent.
  HKEY key;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                            0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const std::wstring longValue(2100, L'x');
  ::RegSetValueExW(key, L"Ravo", 0, REG_SZ, reinterpret_cast<const BYTE*>(longValue.c_str()),
                   static_cast<DWORD>((longValue.size() + 1) * 2));
  ::RegCloseKey(key);
  EXPECT_EQ(desktop.autostartValue(), "");
}

TEST_F(DesktopFixture, TheFirewallModeRunsTheFiveCommandsOfNetshFromTheSystemFolder) {
  std::filesystem::create_directories(root / "data");
  std::ofstream(root / "data" / "config.json") << R"({"port": 9100})";
  EXPECT_EQ(desktop.addFirewallRules(), 0);
  const auto expected = firewallCommands(utf8FromPath(exe), 9100);
  EXPECT_EQ(standInCalls(), std::vector<std::string>(expected.begin(), expected.end()));

  std::filesystem::remove(standInLog);
  EXPECT_EQ(desktop.removeFirewallRules(), 0);
  EXPECT_EQ(standInCalls(), std::vector<std::string>(expected.begin(), expected.begin() + 2));

  // Only the program rule's failure counts.
  std::filesystem::remove(standInLog);
  setEnv(L"RAVO_STAND_IN_STATUS", L"1");
  EXPECT_EQ(desktop.addFirewallRules(), 1);
  EXPECT_EQ(standInCalls().size(), 5u);
}

TEST_F(DesktopFixture, SendToRunsTheEncodedScriptAndRecordsItsSuccess) {
  config.load();
  desktop.ensureSendTo();
  for (int i = 0; i < 100 && config.get().SendToDone.empty(); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(config.get().SendToDone, utf8FromPath(exe));
  const std::string shortcut = utf8FromPath(root / "roaming" / "Microsoft" / "Windows" / "SendTo" /
                                            pathFromUtf8(kSendToFile));
  EXPECT_EQ(standInCalls(), std::vector<std::string>{
                                "powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass "
                                "-EncodedCommand " +
                                encodedCommand(sendToScript(shortcut, utf8FromPath(exe)))});

  // Done for this executable: not run again.
  desktop.ensureSendTo();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(standInCalls().size(), 1u);
}

TEST_F(DesktopFixture, ThePcViewOpensInTheRegisteredBrowsersAppWindow) {
  HKEY key;
  ASSERT_EQ(
      ::RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  const std::wstring standIn = L"C:\\stand-in.exe";
  ::RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(standIn.c_str()),
                   static_cast<DWORD>((standIn.size() + 1) * 2));
  ::RegCloseKey(key);
  desktop.openAppWindow("http://127.0.0.1:8775/?pc=1&k=abc");
  for (int i = 0; i < 50 && standInCalls().empty(); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(standInCalls().size(), 1u);
  EXPECT_NE(
      standInCalls()[0].find("--app=\"http://127.0.0.1:8775/?pc=1&k=abc\" --window-size=1180,840"),
      std::string::npos)
      << standInCalls()[0];
  ::RegDeleteTreeW(HKEY_CURRENT_USER,
                   L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe");
}

TEST_F(DesktopFixture, TheTrayIconItsBalloonsAndTheEndOfTheSession) {
  config.load();
  desktop.notify({"Ravo", "before the tray", false});  // dropped, and no failure

  std::atomic<int> exits = 0;
  std::thread tray([&] { desktop.runTray([&] { ++exits; }); });
  HWND window = nullptr;
  for (int i = 0; i < 100 && !window; ++i) {
    std::this_thread::sleep_for(50ms);
    window = ::FindWindowW(L"RavoTray", L"Ravo");
  }
  if (!window) tray.detach();
  ASSERT_NE(window, nullptr);
  // The icon was added: modifying it succeeds.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = 1;
  bool added = false;
  for (int i = 0; i < 40 && !added; ++i) {
    added = ::Shell_NotifyIconW(NIM_MODIFY, &data);
    if (!added) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(added);
  desktop.notify({std::string(70, 'T'), std::string(300, 'x'), false});

  ::SendMessageW(window, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(exits, 1) << "the end of the session writes the history as Exit does";
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  tray.join();  // the loop ends on WM_DESTROY and runTray returns
  EXPECT_EQ(exits, 1);
}

}  // namespace
}  // namespace ravo::win
