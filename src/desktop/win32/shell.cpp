#include "desktop/win32/shell.hpp"

#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>

#include <optional>

#include "platform/system_library.hpp"
#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

constexpr int kShowNormal = 1;  // SW_SHOWNORMAL
constexpr int kHide = 0;        // SW_HIDE
constexpr DWORD kElevatedWaitMs = 60'000;

// A string for Windows; nullopt (passed on as a null pointer) when it holds a NUL character.
std::optional<std::wstring> u16(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return wideFromUtf8(text);
}

const wchar_t* orNull(const std::optional<std::wstring>& text) {
  return text ? text->c_str() : nullptr;
}

const wchar_t* emptyAsNull(const std::optional<std::wstring>& text) {
  return text && !text->empty() ? text->c_str() : nullptr;
}

std::wstring windowsFolder() {
  wchar_t folder[MAX_PATH];
  const UINT n = ::GetWindowsDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, n < MAX_PATH ? n : 0);
}

// A browser registered under App Paths (per user first, then for the machine): the shell's own
// registration, without the search path and the current folder.
std::optional<std::wstring> registeredApp(const wchar_t* exe) {
  const std::wstring key =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + exe;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    wchar_t value[MAX_PATH * 4];
    DWORD size = sizeof value;
    if (RAVO_WINAPI(advapi32, RegGetValueW)(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr,
                                            value, &size) == ERROR_SUCCESS) {
      std::wstring path(value);
      if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
      if (!path.empty()) return path;
    }
  }
  return std::nullopt;
}

bool shellExecWide(const wchar_t* verb, const wchar_t* file, const wchar_t* params, int show) {
  const HINSTANCE result =
      RAVO_WINAPI(shell32, ShellExecuteW)(nullptr, verb, file, params, nullptr, show);
  return reinterpret_cast<std::uintptr_t>(result) > 32;
}

std::optional<DWORD> startAndWait(const std::wstring& program, std::wstring commandLine,
                                  DWORD flags, bool wait) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = kHide;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &startup, &info))
    return std::nullopt;
  ::CloseHandle(info.hThread);
  DWORD status = 0;
  if (wait) {
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::GetExitCodeProcess(info.hProcess, &status);
  }
  ::CloseHandle(info.hProcess);
  return status;
}

}  // namespace

std::wstring systemProgram(std::wstring_view name) {
  wchar_t folder[MAX_PATH];
  const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, n < MAX_PATH ? n : 0) + L"\\" + std::wstring(name);
}

bool shellExec(std::string_view verb, std::string_view file, std::string_view params, int show) {
  return shellExecWide(emptyAsNull(u16(verb)), orNull(u16(file)), emptyAsNull(u16(params)), show);
}

void openAppWindow(std::string_view url) {
  const auto params = u16("--app=\"" + std::string(url) + "\" --window-size=1180,840");
  for (const wchar_t* browser : {L"msedge.exe", L"chrome.exe"}) {
    const auto path = registeredApp(browser);
    if (path && shellExecWide(L"open", path->c_str(), orNull(params), kShowNormal)) return;
  }
  shellExec("open", url, "", kShowNormal);
}

void revealInExplorer(std::string_view path) {
  const auto wide = u16(path);
  if (!wide) return;
  startAndWait(windowsFolder() + L"\\explorer.exe", L"explorer.exe /select,\"" + *wide + L"\"", 0,
               false);
}

void showError(std::string_view message) {
  RAVO_WINAPI(user32, MessageBoxW)(nullptr, orNull(u16(message)), L"Ravo", 0x10);
}

bool askYesNo(std::string_view question) {
  return RAVO_WINAPI(user32, MessageBoxW)(nullptr, orNull(u16(question)), L"Ravo", 0x44) == 6;
}

bool runElevatedWait(std::string_view file, std::string_view params) {
  const auto wideFile = u16(file);
  const auto wideParams = u16(params);
  SHELLEXECUTEINFOW info{};
  static_assert(sizeof info == 112, "SHELLEXECUTEINFOW as on 64-bit Windows");
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = orNull(wideFile);
  info.lpParameters = orNull(wideParams);
  info.nShow = kHide;
  if (!RAVO_WINAPI(shell32, ShellExecuteExW)(&info) || !info.hProcess) return false;
  ::WaitForSingleObject(info.hProcess, kElevatedWaitMs);
  DWORD status = STILL_ACTIVE;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hProcess);
  return status == 0;
}

std::optional<unsigned long> runSystemProgram(std::wstring_view name,
                                              std::string_view commandLine) {
  const auto line = u16(commandLine);
  if (!line) return std::nullopt;
  return startAndWait(systemProgram(name), *line, CREATE_NO_WINDOW, true);
}

}  // namespace ravo::win
