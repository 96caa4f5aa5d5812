// The program as a user starts it: modes, the single instance, hand-over, the log, the exit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/ravo_process.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

// Looks only at the separators at fixed offsets: slashes at 4 and 7, a space at 10, colons at 13
// and 16, a space at 19. The digits between them are not compared, and the size check comes first
// so that index 19 exists.
bool startsWithTimestamp(std::string_view line) {
  // "YYYY/MM/DD hh:mm:ss "
  if (line.size() < 20) return false;
  for (std::size_t i : {4u, 7u}) {
    if (line[i] != '/') return false;
  }
  return line[10] == ' ' && line[13] == ':' && line[16] == ':' && line[19] == ' ';
}

// Processes started detached by the program under test are not our children: find them by the
// data folder in their environment.
void killProgramsUsing(const std::filesystem::path& root) {
  // The root is part of the value, so only processes given this test's own data folder can match.
  const std::string marker = "APPDATA=" + (root / "appdata").string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // /proc also holds entries that are not processes. A name made of digits alone is a process
    // id, which is also what std::stoi needs below.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string env = readText(entry.path() / "environ");
    // Entries in environ end with a NUL, so the marker is searched with one appended: a value
    // ending in "/appdata" matches, one that goes on as "/appdata2" does not. The signal is sent
    // without waiting for the process to end.
    if (env.find(marker + '\0') != std::string::npos) kill(std::stoi(name), SIGTERM);
  }
}

TEST(Program, FirstStartServesWritesItsFilesAndEndsCleanly) {
  RavoProcess ravo;
  // Planted before the start, so that the search for "earlier run" below can tell a truncated log
  // from an appended one.
  writeText(ravo.dataDir() / "ravo.log", "a line of an earlier run\n");
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  const auto ping = ravo.curl({ravo.url("/api/ping")});
  EXPECT_EQ(ping.status, 200);
  // Only the beginning is compared, because the PC's name that follows depends on the machine.
  EXPECT_TRUE(ping.body.starts_with("{\"app\":\"ravo\",\"host\":\"ravo.local\",\"pc\":\""))
      << ping.body;

  const std::string config = readText(ravo.dataDir() / "config.json");
  EXPECT_TRUE(config.starts_with("{\n  \"token\": \"abcdefghjkmn\",\n  \"port\": ")) << config;
  EXPECT_TRUE(std::filesystem::is_directory(ravo.saveDir() / "Gelenler"));
  EXPECT_TRUE(std::filesystem::is_directory(ravo.saveDir() / "Giden"));

  const std::string log = ravo.log();
  EXPECT_EQ(log.find("earlier run"), std::string::npos) << "the log is truncated at every start";
  EXPECT_EQ(log.find(RavoProcess::kToken), std::string::npos) << "the key never reaches the log";
  // Each line is checked on its own, so a message that broke over two lines would fail on its
  // second one.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) EXPECT_TRUE(startsWithTimestamp(line)) << line;

  EXPECT_EQ(ravo.stop(), 0);
  // Read after the stop, when the exit has written the history; with nothing sent it is an empty
  // array.
  EXPECT_EQ(readText(ravo.dataDir() / "items.json"), "[]");
}

TEST(Program, ASecondStartOpensThePcViewOfTheFirstAndLeavesThePortsAlone) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start());
  // The desktop's line ends the start-up, some time after the program first answers.
  for (int i = 0; i < 500 && ravo.log().find("desktop: ") == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  // The baseline for the comparison at the end. Taken before the "desktop: " line, it would differ
  // from the later log even if the second start wrote nothing.
  const std::string logBefore = ravo.log();
  // The loop above gives up after 500 rounds of 20 ms, about 10 seconds; a start-up that never got
  // that far fails here with the log shown.
  ASSERT_NE(logBefore.find("desktop: "), std::string::npos) << logBefore;
  // Ends right at "o=", so whatever follows the match in the output is the one-time code.
  const std::string pcView =
      "app window: http://127.0.0.1:" + std::to_string(ravo.port) + "/?pc=1&o=";
  // A plain start and a start with --tray must both end up at the first instance's window.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--tray"}}) {
    EXPECT_EQ(ravo.runToEnd(args, "second"), 0);
    // The window opens with a one-time code, never with the key on its command line.
    const std::string out = ravo.output("second");
    const auto at = out.find(pcView);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(RavoProcess::kToken), std::string::npos) << out;
    const std::string code = out.substr(at + pcView.size(), 20);
    // Spends the code as the window would. The reply is a redirect whose Location carries the key,
    // so the key travels in a response and not in the process arguments.
    const auto opened = ravo.curl({ravo.url("/?pc=1&o=" + code)});
    EXPECT_EQ(opened.status, 302);
    EXPECT_NE(opened.headers.find("Location: /?pc=1&k=" + std::string(RavoProcess::kToken)),
              std::string::npos)
        << opened.headers;
  }
  // Every normal start truncates the log, so equality also shows that the second start left before
  // opening it.
  EXPECT_EQ(ravo.log(), logBefore);
  EXPECT_EQ(ravo.curl({ravo.url("/api/ping")}).status, 200);
}

TEST(Program, ATakenPortIsReportedAndNothingElseStarts) {
  RavoProcess ravo;
  boost::asio::io_context io;
  // The constructor binds and listens on all IPv4 addresses. Nothing accepts and io is never run,
  // so whoever connects gets no answer.
  boost::asio::ip::tcp::acceptor squatter(
      io, {boost::asio::ip::address_v4::any(), static_cast<unsigned short>(ravo.port)});
  // The exit code is 0 even though the port is taken; the failure shows only in the error text
  // checked next.
  EXPECT_EQ(ravo.runToEnd({"--tray"}, "taken"), 0);
  EXPECT_NE(ravo.errors("taken").find(
                std::to_string(ravo.port) +
                " numaralı port kullanılamıyor.\nBaşka bir program kullanıyor olabilir.\n\n"),
            std::string::npos)
      << ravo.errors("taken");
  EXPECT_EQ(ravo.log().find("mdns"), std::string::npos)
      << "no background task after the port message";
}

// Something else on the port that answers like this program never receives the key.
TEST(Program, APortSquatterThatCannotProveItselfGetsNoKey) {
  RavoProcess ravo;
  // The fake server appends the request line of each GET or POST here before it answers, so a key
  // put in a URL would be found in this file.
  const auto requests = ravo.root() / "squatter-requests";
  const std::string squatter =
      "import http.server,sys\n"
      "class H(http.server.BaseHTTPRequestHandler):\n"
      "  def answer(s):\n"
      "    open(sys.argv[2],'a').write(s.requestline+'\\n')\n"
      "    b=b'{\"app\":\"ravo\",\"host\":\"ravo.local\",\"pc\":\"x\"}'\n"
      "    s.send_response(200);s.send_header('Content-Length',str(len(b)));s.end_headers()\n"
      "    s.wfile.write(b)\n"
      "  do_GET=do_POST=answer\n"
      "http.server.HTTPServer(('127.0.0.1',int(sys.argv[1])),H).serve_forever()\n";
  // With "-c", Python puts the arguments after the script at sys.argv[1] and on: the port first,
  // then the file for the requests.
  const pid_t pid = spawnProcess({"python3", "-c", squatter, std::to_string(ravo.port), requests},
                                 {}, ravo.root() / "squatter.out", ravo.root() / "squatter.err");
  ASSERT_GT(pid, 0);
  // Waits for Python to listen, in up to 100 tries with 50 ms between them. These pings are
  // recorded too, but without "?c=", so they cannot satisfy the check for it below.
  for (int i = 0; i < 100 && ravo.curl({ravo.url("/api/ping")}).status != 200; ++i)
    std::this_thread::sleep_for(50ms);

  writeText(ravo.root() / "a.txt", "a");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--send", (ravo.root() / "a.txt").string()}}) {
    EXPECT_EQ(ravo.runToEnd(args, "second"), 0);
    EXPECT_NE(
        ravo.errors("second").find(std::to_string(ravo.port) + " numaralı port kullanılamıyor."),
        std::string::npos)
        << ravo.errors("second");
  }
  kill(pid, SIGTERM);
  waitForExit(pid, 5s);
  const std::string seen = readText(requests);
  // Proves that the program did ask the squatter; without this, the two absences below would also
  // hold if it had never connected.
  EXPECT_NE(seen.find("GET /api/ping?c="), std::string::npos) << seen;
  EXPECT_EQ(seen.find(RavoProcess::kToken), std::string::npos) << seen;
  EXPECT_EQ(seen.find("/api/sendpaths"), std::string::npos) << seen;
}

TEST(Program, AnHttpsPortInUseLeavesPlainHttpRunning) {
  RavoProcess ravo;
  boost::asio::io_context io;
  // HTTPS uses the port after the plain one, so only that one is occupied here.
  boost::asio::ip::tcp::acceptor squatter(
      io, {boost::asio::ip::address_v4::any(), static_cast<unsigned short>(ravo.port + 1)});
  ASSERT_TRUE(ravo.start());
  // Leaves time for the HTTPS failure to reach the log after start() has returned.
  std::this_thread::sleep_for(200ms);
  const std::string log = ravo.log();
  EXPECT_NE(log.find(" https: "), std::string::npos) << log;
  EXPECT_EQ(ravo.curl({ravo.url("/api/ping")}).status, 200);
}

TEST(Program, TheFirewallModeWithoutADesktopChangesNothingAndFails) {
  RavoProcess ravo;
  // Taken before the run and compared afterwards. No instance is started in this test, so a change
  // or a log file could come only from the --firewall run.
  const std::string config = readText(ravo.dataDir() / "config.json");
  EXPECT_EQ(ravo.runToEnd({"--firewall"}, "firewall"), 1);
  EXPECT_EQ(readText(ravo.dataDir() / "config.json"), config);
  EXPECT_FALSE(std::filesystem::exists(ravo.dataDir() / "ravo.log"));
}

TEST(Program, HandOverToARunningInstance) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start());
  writeText(ravo.root() / "work" / "a.txt", "a");
  writeText(ravo.root() / "work" / "b.txt", "bb");
  // A relative path is the sender's: it is resolved in the sender's working folder.
  std::filesystem::current_path(ravo.root() / "work");
  // One relative and one absolute path in a single call, so both forms are resolved in the same
  // hand-over.
  EXPECT_EQ(ravo.runToEnd({"--send", "a.txt", (ravo.root() / "work" / "b.txt").string()}, "send"),
            0);
  // Asks the running instance, not the sender, so the names show that the files really arrived
  // there.
  const auto state = ravo.curl({ravo.keyed("/api/state")});
  EXPECT_NE(state.body.find("\"name\":\"a.txt\""), std::string::npos) << state.body;
  EXPECT_NE(state.body.find("\"name\":\"b.txt\""), std::string::npos) << state.body;
}

TEST(Program, HandOverStartsAnInstanceWhenNoneRuns) {
  RavoProcess ravo;
  writeText(ravo.root() / "c.txt", "c");
  // start() is not called in this test: the --send run has to bring up an instance itself, hence
  // the longer limit of 30 seconds.
  EXPECT_EQ(ravo.runToEnd({"--send", (ravo.root() / "c.txt").string()}, "send", 30s), 0);
  const auto state = ravo.curl({ravo.keyed("/api/state")});
  // The instance was launched by the program and not by the fixture, so it is ended by its data
  // folder. The state is fetched before this, while there is still something to answer.
  killProgramsUsing(ravo.root());
  EXPECT_EQ(state.status, 200);
  EXPECT_NE(state.body.find("\"name\":\"c.txt\""), std::string::npos) << state.body;
}

}  // namespace
}  // namespace ravo::test
