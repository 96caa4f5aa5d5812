#include "desktop/linux/linux_firewall.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <thread>

#include "app/config.hpp"
#include "desktop/linux/gio_shell.hpp"
#include "desktop/linux/user_files.hpp"
#include "net/lan_addresses.hpp"
#include "util/log.hpp"

extern char** environ;

namespace ravo::linux_desktop {
namespace {

constexpr auto kCommandLimit = std::chrono::seconds(20);
constexpr auto kRootLimit = std::chrono::seconds(60);
// Firewall tools live in the system folders, which a user's PATH may leave out.
constexpr std::string_view kSystemFolders = "/usr/sbin:/sbin:/usr/bin:/bin";

std::optional<std::filesystem::path> locate(const std::string& program) {
  if (auto found = findProgram(program)) return found;
  return findProgram(program, kSystemFolders);
}

// Starts the command with standard output to `out` (or nowhere); -1 when it could not start.
pid_t spawn(const CommandLine& command, int out) {
  const auto program = locate(command.front());
  if (!program) return -1;
  std::vector<char*> argv;
  std::vector<std::string> words = command;
  words.front() = program->string();
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The child gets the signals that this process keeps blocked for itself.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int waitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 || std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<int> portArgument(const std::string& text) {
  int port = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 1 || port > 65534)
    return std::nullopt;
  return port;
}

// firewalld: the zone of the interface that holds the best LAN address, else the default zone.
std::string firewalldZone() {
  const auto ips = net::localIPs();
  if (!ips.empty()) {
    const auto zone = commandOutput({"firewall-cmd", "--get-zone-of-interface=" + ips.front().Name},
                                    kCommandLimit);
    if (zone && !zone->empty()) return *zone;
  }
  return commandOutput({"firewall-cmd", "--get-default-zone"}, kCommandLimit).value_or("public");
}

}  // namespace

int runCommand(const CommandLine& command, std::chrono::milliseconds limit) {
  const pid_t pid = spawn(command, -1);
  return pid < 0 ? -1 : waitFor(pid, limit);
}

std::optional<std::string> commandOutput(const CommandLine& command,
                                         std::chrono::milliseconds limit) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = spawn(command, pipeEnds[1]);
  ::close(pipeEnds[1]);
  std::string out;
  if (pid >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  }
  ::close(pipeEnds[0]);
  if (pid < 0 || waitFor(pid, limit) != 0) return std::nullopt;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

HostFirewall activeHostFirewall() {
  if (locate("ufw")) {
    const auto conf = readTextFile("/etc/ufw/ufw.conf");
    if (conf && ufwEnabled(*conf)) return HostFirewall::ufw;
  }
  if (locate("firewall-cmd") && runCommand({"firewall-cmd", "--state"}, kCommandLimit) == 0)
    return HostFirewall::firewalld;
  return HostFirewall::none;
}

bool runFirewallModeAsRoot(const std::filesystem::path& exe, int port) {
  return runCommand({"pkexec", exe.string(), "--firewall", std::to_string(port)}, kRootLimit) == 0;
}

int firewallMode(const std::vector<std::string>& args) {
  const bool remove = !args.empty() && args.front() == "--firewall-remove";
  const bool portGiven = args.size() == 2;
  if (!(portGiven || (remove && args.size() == 1))) return 1;
  const auto port = portGiven ? portArgument(args.back()) : std::optional<int>(Config{}.Port);
  if (!port) return 1;
  const HostFirewall firewall = activeHostFirewall();
  const std::string zone = firewall == HostFirewall::firewalld ? firewalldZone() : "";
  const auto steps =
      remove ? closePortSteps(firewall, *port, zone) : openPortSteps(firewall, *port, zone);
  int status = 0;
  for (const auto& step : steps) {
    if (runCommand(step.command, kCommandLimit) != 0 && step.decisive) status = 1;
  }
  return status;
}

}  // namespace ravo::linux_desktop
