// Runs a program with one environment variable set and waits for it: run_with_env NAME=VALUE
// PROGRAM ARGS... (Wine sets APPDATA itself for the processes it starts from Linux).
#include <windows.h>

#include <string>

#include "platform/process.hpp"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring setting = argv[1];
  const auto equals = setting.find(L'=');
  if (equals == std::wstring::npos) return 2;
  ::SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1);
  std::wstring line = ravo::quoteArgument(argv[2]);
  for (int i = 3; i < argc; ++i) line += L" " + ravo::quoteArgument(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(argv[2], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
    return 3;
  ::WaitForSingleObject(info.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(info.hProcess, &status);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return static_cast<int>(status);
}
