#pragma once
// The real program, started for a test with its own data, home and save folders, and curl as
// the client. Tests that use it run inside a network namespace of their own (see
// tests/integration/in_netns.sh), where 10.213.7.2 is a second loopback address that stands
// for the phone. A sanitizer report on the standard error of any copy fails the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.hpp"

extern char** environ;

namespace ravo::test {

inline constexpr const char* kPhoneAddress = "10.213.7.2";

// Starts `argv` with `env` added to this process's environment; output to the given files.
inline pid_t spawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::filesystem::path& out, const std::filesystem::path& err) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  std::vector<char*> argp, envp;
  for (auto& a : const_cast<std::vector<std::string>&>(argv)) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the process; its exit status, or -1 when it did not end in time (it is then killed).
inline int waitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

struct CurlReply {
  int status = 0;  // 0: no HTTP reply
  std::string headers;
  std::string body;
  bool hasHeader(std::string_view line) const {
    return headers.find(std::string(line) + "\r\n") != std::string::npos;
  }
};

class RavoProcess {
 public:
  static constexpr const char* kToken = "abcdefghjkmn";

  // `extraConfig` is added to config.json (e.g. R"("watchPCClip": false)").
  explicit RavoProcess(std::string extraConfig = "") {
    root_ = folder_.path();
    // Below the kernel's ephemeral range (32768 and up), where a client's own end of an earlier
    // connection could hold the port.
    static int nextPort = 20000 + (getpid() % 600) * 20;
    port = nextPort;
    nextPort += 2;
    std::string config = R"({"token": ")" + std::string(kToken) + R"(", "port": )" +
                         std::to_string(port) + R"(, "saveDir": ")" + saveDir().string() + "\"";
    if (!extraConfig.empty()) config += ", " + extraConfig;
    writeText(dataDir() / "config.json", config + "}");
    std::filesystem::create_directories(root_ / "home");
  }
  ~RavoProcess() {
    stop();
    for (const auto& name : launched_) {
      const std::string text = errors(name);
      if (const auto at = sanitizerReport(text))
        ADD_FAILURE() << "sanitizer report from " << name << ":\n" << text.substr(*at, 4000);
    }
  }

  std::filesystem::path dataDir() const { return root_ / "appdata" / "Ravo"; }
  std::filesystem::path saveDir() const { return root_ / "save"; }
  std::filesystem::path root() const { return root_; }
  std::string url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(pathAndQuery);
  }
  std::string keyed(std::string_view path) const {
    return url(path) + (path.find('?') == std::string_view::npos ? "?k=" : "&k=") + kToken;
  }

  // Starts the program; returns when it answers the identification route (false if it did not).
  bool start(std::vector<std::string> args = {"--tray"}) {
    pid_ = launch(args, "run");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      if (curl({url("/api/ping")}).status == 200) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Runs another copy with `args` to its end; its exit status (-1: did not end in time).
  int runToEnd(const std::vector<std::string>& args, std::string_view name,
               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waitForExit(launch(args, name), limit);
  }

  // Ends the program as a crash would (SIGKILL): it gets no chance to write anything more.
  void crash() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitForExit(pid_, std::chrono::seconds(10));
    pid_ = -1;
  }

  // Ends the program as the system would (SIGTERM); its exit status.
  int stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const int status = waitForExit(pid_, std::chrono::seconds(10));
    pid_ = -1;
    return status;
  }

  std::string output(std::string_view name = "run") const {
    return readText(root_ / (std::string(name) + ".out"));
  }
  std::string errors(std::string_view name = "run") const {
    return readText(root_ / (std::string(name) + ".err"));
  }
  std::string log() const { return readText(dataDir() / "ravo.log"); }

  // curl with the given arguments; the reply's status, header block and body.
  CurlReply curl(std::vector<std::string> args) const {
    static std::atomic<int> calls = 0;
    const auto base = root_ / ("curl" + std::to_string(++calls));
    std::vector<std::string> argv{"curl",       "-s",
                                  "-o",         base.string() + ".body",
                                  "-D",         base.string() + ".head",
                                  "-w",         "%{http_code}",
                                  "--max-time", "60"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = spawnProcess(argv, {}, base.string() + ".code", base.string() + ".err");
    waitForExit(pid, std::chrono::seconds(70));
    CurlReply reply;
    reply.status = std::atoi(readText(base.string() + ".code").c_str());
    reply.headers = readText(base.string() + ".head");
    reply.body = readText(base.string() + ".body");
    return reply;
  }

  int port = 0;
  // Added to the program's environment. By default it sees no graphical session, whatever the
  // test runs in; desktop tests clear this to hand theirs on.
  std::vector<std::string> environment{"DISPLAY=", "WAYLAND_DISPLAY="};
  pid_t pid() const { return pid_; }
  // A command that runs the program for the test (in a terminal, say); empty: started directly.
  std::vector<std::string> launcher;

 private:
  // Where a sanitizer's report begins in `text`, if it holds one.
  static std::optional<std::size_t> sanitizerReport(std::string_view text) {
    for (std::string_view marker :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
          "ThreadSanitizer: reported", "runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer"}) {
      const auto at = text.find(marker);
      if (at == std::string_view::npos) continue;
      const auto lineStart = text.rfind('\n', at);
      return lineStart == std::string_view::npos ? 0 : lineStart + 1;
    }
    return std::nullopt;
  }

  pid_t launch(const std::vector<std::string>& args, std::string_view name) {
    launched_.emplace(name);
    std::vector<std::string> argv = launcher;
    argv.push_back(std::string(RAVO_BINARY_DIR) + "/src/app/ravo");
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string home = (root_ / "home").string();
    std::vector<std::string> env{"APPDATA=" + (root_ / "appdata").string(), "HOME=" + home,
                                 "XDG_DATA_HOME=" + home + "/share",
                                 "XDG_CONFIG_HOME=" + home + "/config"};
    env.insert(env.end(), environment.begin(), environment.end());
    return spawnProcess(argv, env, root_ / (std::string(name) + ".out"),
                        root_ / (std::string(name) + ".err"));
  }

  TempFolder folder_;
  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::set<std::string> launched_;  // the names whose output files exist
};

}  // namespace ravo::test
