// Runs a program with one environment variable set and waits for it: run_with_env NAME=VALUE
// PROGRAM ARGS... (Wine sets APPDATA itself for the processes it starts from Linux).
#include <windows.h>

#include <string>

namespace {

std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring setting = argv[1];
  const auto equals = setting.find(L'=');
  if (equals == std::wstring::npos) return 2;
  ::SetEnvironmentVariableW(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1);
  std::wstring line = quoted(argv[2]);
  for (int i = 3; i < argc; ++i) line += L" " + quoted(argv[i]);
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
