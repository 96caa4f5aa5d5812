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
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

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
}  // namespace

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

// Windows has no per-process descriptor limit for sockets.
void raiseDescriptorLimit() {}

std::uint32_t currentProcessId() {
  return ::GetCurrentProcessId();
}

bool waitForProcessEnd(std::uint32_t pid, std::chrono::milliseconds limit) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;  // gone already (or never there)
  const DWORD waited = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count()));
  ::CloseHandle(process);
  return waited == WAIT_OBJECT_0;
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

namespace {
constexpr rlim_t kDescriptorWish = 65536;
// The soft limit before raiseDescriptorLimit, for the programs this one starts.
rlimit originalDescriptorLimit{RLIM_INFINITY, RLIM_INFINITY};
bool descriptorLimitRaised = false;
}  // namespace

void raiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  originalDescriptorLimit = limit;
  const rlim_t wanted =
      limit.rlim_max == RLIM_INFINITY ? kDescriptorWish : std::min(limit.rlim_max, kDescriptorWish);
  if (wanted <= limit.rlim_cur) return;
  limit.rlim_cur = wanted;
  descriptorLimitRaised = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv{program.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (auto& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  // posix_spawn cannot set a resource limit, so fork and exec by hand; a pipe closed by the exec
  // carries the exec's failure back.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls until the exec: its own session, no blocked signals, the
    // descriptor limit this process started with.
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (descriptorLimitRaised) ::setrlimit(RLIMIT_NOFILE, &originalDescriptorLimit);
    ::execve(pointers[0], pointers.data(), environ);
    const int error = errno;
    [[maybe_unused]] auto written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  bool started = pid > 0;
  if (started) {
    int error = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    started = n == 0;
    if (!started) ::waitpid(pid, nullptr, 0);
  }
  ::close(report[0]);
  return started;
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

std::uint32_t currentProcessId() {
  return static_cast<std::uint32_t>(::getpid());
}

// A process that has ended but whose parent has not collected it yet (a zombie) counts as ended.
bool processEnded(std::uint32_t pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool waitForProcessEnd(std::uint32_t pid, std::chrono::milliseconds limit) {
  // Not a child, so there is nothing to wait on: ask until the system no longer runs it.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!processEnded(pid)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ::usleep(20000);
  }
  return true;
}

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
