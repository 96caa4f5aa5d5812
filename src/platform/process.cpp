#include "platform/process.hpp"

#include "platform/system_library.hpp"
#include "platform/wide_text.hpp"

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>

#include <condition_variable>
#include <mutex>
#else
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;
#endif

namespace ravo {

#ifdef _WIN32

namespace {
std::mutex endMutex;
std::condition_variable endAsked;
bool ending = false;

BOOL WINAPI onConsoleEvent(DWORD) {
  std::lock_guard lock(endMutex);
  ending = true;
  endAsked.notify_all();
  return TRUE;
}

std::wstring quoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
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

void restrictLibrarySearch() {
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

std::vector<std::string> programArguments(int, char**) {
  int count = 0;
  wchar_t** args = RAVO_WINAPI(shell32, CommandLineToArgvW)(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; args && i < count; ++i) out.push_back(utf8FromWide(args[i]));
  if (args) ::LocalFree(args);
  return out;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::wstring commandLine = quoteArgument(program.wstring());
  for (const auto& arg : args) commandLine += L" " + quoteArgument(wideFromUtf8(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &info)) {
    return false;
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return true;
}

bool standardOutputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void blockTerminationSignals() {
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void waitForTerminationSignal() {
  std::unique_lock lock(endMutex);
  endAsked.wait(lock, [] { return ending; });
}

#else

void restrictLibrarySearch() {}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session, and the signals unblocked that this process keeps blocked for itself.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0].c_str(), nullptr, &attributes, pointers.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return rc == 0;
}

bool standardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

namespace {
sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}
}  // namespace

void blockTerminationSignals() {
  const sigset_t set = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A client that goes away mid-write must not end the process.
  signal(SIGPIPE, SIG_IGN);
}

void waitForTerminationSignal() {
  const sigset_t set = terminationSignals();
  int received = 0;
  while (sigwait(&set, &received) != 0) {
  }
}

#endif

}  // namespace ravo
