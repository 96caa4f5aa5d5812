// Firewall, autostart and Send To: the first-run set-up of the Windows desktop.
#include <windows.h>

#include <thread>

#include "desktop/win32/setup_text.hpp"
#include "desktop/win32/shell.hpp"
#include "desktop/win32/win32_desktop.hpp"
#include "platform/folders.hpp"
#include "platform/system_library.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kRunAccess = KEY_QUERY_VALUE | KEY_SET_VALUE;
constexpr DWORD kReadBufferBytes = 4096;

// The Run key, closed when the value goes.
class RunKey {
 public:
  RunKey() {
    ok_ = RAVO_WINAPI(advapi32, RegOpenKeyExW)(HKEY_CURRENT_USER, kRunKey, 0, kRunAccess, &key_) ==
          ERROR_SUCCESS;
  }
  ~RunKey() {
    if (ok_) RAVO_WINAPI(advapi32, RegCloseKey)(key_);
  }
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;
  explicit operator bool() const { return ok_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_{};
  bool ok_ = false;
};

bool runFirewallCommand(const std::string& commandLine) {
  const auto status = runSystemProgram(L"netsh.exe", commandLine);
  return status && *status == 0;
}

}  // namespace

std::string Win32Desktop::autostartValue() {
  RunKey key;
  if (!key) return {};
  wchar_t buffer[kReadBufferBytes / sizeof(wchar_t)] = {};
  DWORD size = kReadBufferBytes;
  if (RAVO_WINAPI(advapi32, RegQueryValueExW)(key.get(), L"Ravo", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(buffer),
                                              &size) != ERROR_SUCCESS)
    return {};
  return utf8FromWideUnits(buffer, kReadBufferBytes / sizeof(wchar_t));
}

void Win32Desktop::setAutostart(bool on) {
  RunKey key;
  if (!key) return;
  if (!on) {
    RAVO_WINAPI(advapi32, RegDeleteValueW)(key.get(), L"Ravo");
    return;
  }
  const std::wstring data = wideFromUtf8(autostartData(exe_));
  RAVO_WINAPI(advapi32, RegSetValueExW)
  (key.get(), L"Ravo", 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

int Win32Desktop::addFirewallRules() {
  // The elevated copy starts without a loaded configuration; only the port is read from it.
  const auto commands = firewallCommands(exe_, [this] {
    config_.load();
    return config_.get().Port;
  }());
  runFirewallCommand(commands[0]);
  runFirewallCommand(commands[1]);
  const bool programRule = runFirewallCommand(commands[2]);
  runFirewallCommand(commands[3]);
  runFirewallCommand(commands[4]);
  return programRule ? 0 : 1;
}

int Win32Desktop::removeFirewallRules() {
  // The two deletions of the firewall mode: every rule for this executable, every rule by name.
  const auto commands = firewallCommands(exe_, 0);
  runFirewallCommand(commands[0]);
  runFirewallCommand(commands[1]);
  return 0;
}

bool Win32Desktop::requestFirewall() {
  const bool ok = runElevatedWait(exe_, "--firewall");
  config_.update([&](Config& c) { c.FirewallFor = ok ? exe_ : "declined:" + exe_; });
  config_.save();
  return ok;
}

void Win32Desktop::ensureFirewall() {
  const std::string record = config_.get().FirewallFor;
  if (record == exe_ || record == "declined:" + exe_) return;
  if (askYesNo(kFirewallQuestion)) {
    requestFirewall();
    return;
  }
  config_.update([&](Config& c) { c.FirewallFor = "declined:" + exe_; });
  config_.save();
}

void Win32Desktop::ensureSendTo() {
  if (config_.get().SendToDone == exe_) return;
  const std::filesystem::path roaming = roamingAppDataDir();
  if (roaming.empty()) return;
  const std::string shortcut =
      utf8FromPath(roaming / "Microsoft" / "Windows" / "SendTo" / pathFromUtf8(kSendToFile));
  const std::string commandLine =
      "powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -EncodedCommand " +
      encodedCommand(sendToScript(shortcut, exe_));
  std::thread([this, commandLine] {
    const auto status = runSystemProgram(L"WindowsPowerShell\\v1.0\\powershell.exe", commandLine);
    if (!status || *status != 0) return;
    config_.update([&](Config& c) { c.SendToDone = exe_; });
    config_.save();
  }).detach();
}

}  // namespace ravo::win
