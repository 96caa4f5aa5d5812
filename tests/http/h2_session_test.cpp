#include "http/h2_session.hpp"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <random>
#include <thread>

#include "http/reply.hpp"
#include "support/shell_quote.hpp"
#include "tls_test_server.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);

constexpr std::uint64_t kFileSize = 8 << 20;
constexpr std::uint64_t kBigFileSize = std::uint64_t{1} << 30;  // sparse
constexpr int kStreamPieces = 64;
constexpr std::size_t kPieceSize = 16 * 1024;
constexpr std::size_t kBigPieceSize = 16 << 20;  // one write, far beyond any window
constexpr int kHoldTarget = 100;

std::string streamedBody() {
  std::string body;
  for (int i = 0; i < kStreamPieces; ++i) body.append(kPieceSize, static_cast<char>('a' + i % 26));
  return body;
}

// The streamed body is written in pieces of these sizes in turn: small ones, which the stream
// gathers, between large ones, which it frames from the handler's buffer.
constexpr std::size_t kStreamWrites[] = {1, 16 * 1024, 300, 40 * 1024, 5, 100 * 1024};

// Serves the routes the tests use and records what the handlers saw.
class H2SessionTest : public ::testing::Test {
 protected:
  struct Facts {
    int waitsStarted = 0;
    int waitsCancelled = 0;  // the wait ended by cancellation, and the exchange said so
    int waitsAnswered = 0;
    int active = 0;  // /hold requests in their handlers now
    int maxActive = 0;
    bool bigStarted = false;
    bool bigEnded = false;
    http::error_code bigError;  // how the 1 GiB reply to a stopped peer ended
  };

  H2SessionTest() {
    std::mt19937 random(7);
    std::string bytes(kFileSize, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    std::ofstream(dir_ / "file.bin", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(dir_ / "big.bin").close();
    std::filesystem::resize_file(dir_ / "big.bin", kBigFileSize);
  }

  ~H2SessionTest() override {
    if (server_) server_->stop();
    gate_.reset();
  }

  void start(http::Http2Options http2 = {}, http::ServerOptions options = {}) {
    server_ = std::make_unique<TlsTestServer>([this](http::Exchange& ex) { return handle(ex); },
                                              options, http2);
  }

  asio::awaitable<void> handle(http::Exchange& ex) {
    const std::string& path = ex.request().path;
    if (path == "/file" || path == "/big") co_return co_await handleFile(ex, path == "/big");
    if (path == "/big-piece") co_return co_await handleBigPiece(ex);
    if (path == "/stream") co_return co_await handleStream(ex);
    if (path == "/upload-late") co_return co_await handleUpload(ex, 1s);
    if (path.starts_with("/upload")) co_return co_await handleUpload(ex);
    if (path == "/wait") co_return co_await handleWait(ex);
    if (path == "/hold") co_return co_await handleHold(ex);
    if (path == "/nothing") co_return;
    if (path == "/throw") throw std::runtime_error("broken handler");
    if (path == "/throw-midway" || path == "/short") {
      co_await ex.writeHead(200, 100);
      co_await ex.writeBody(std::string_view("ten bytes."));
      if (path == "/throw-midway") throw std::runtime_error("broken handler");
      co_await ex.finish();
      co_return;
    }
    co_await http::reply(ex, 200, "echo " + ex.request().method);
  }

  asio::awaitable<void> handleFile(http::Exchange& ex, bool big) {
    ReadOnlyFile file;
    file.open(dir_ / (big ? "big.bin" : "file.bin"));
    FileStatus status;
    file.status(status);
    if (big) facts_.update([&] { facts.bigStarted = true; });
    auto ec = co_await ex.writeHead(200, status.size);
    if (!ec) ec = co_await ex.writeFile(file, 0, status.size);
    if (!ec) ec = co_await ex.finish();
    if (big) facts_.update([&] { facts.bigEnded = true, facts.bigError = ec; });
  }

  asio::awaitable<void> handleBigPiece(http::Exchange& ex) {
    const std::string piece(kBigPieceSize, 'p');
    facts_.update([&] { facts.bigStarted = true; });
    auto ec = co_await ex.writeHead(200, piece.size());
    if (!ec) ec = co_await ex.writeBody(piece);  // a piece the peer never took must fail here
    facts_.update([&] { facts.bigEnded = true, facts.bigError = ec; });
    if (!ec) co_await ex.finish();
  }

  asio::awaitable<void> handleStream(http::Exchange& ex) {
    co_await ex.writeHead(200, std::nullopt);
    const std::string body = streamedBody();
    std::string_view rest = body;
    for (std::size_t i = 0; !rest.empty(); ++i) {
      const std::size_t n = std::min(rest.size(), kStreamWrites[i % std::size(kStreamWrites)]);
      co_await ex.writeBody(rest.substr(0, n));
      rest.remove_prefix(n);
    }
    co_await ex.finish();
  }

  // Counts the body, pausing now and then so that the sender outruns the reader; `late` waits
  // before the first read.
  asio::awaitable<void> handleUpload(
      http::Exchange& ex, std::chrono::milliseconds late = std::chrono::milliseconds(0)) {
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    std::uint64_t nextPause = 8 << 20;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    if (late.count() > 0) {
      pause.expires_after(late);
      co_await pause.async_wait(kUseTuple);
    }
    for (;;) {
      const auto r = co_await ex.readBody(buffer);
      if (r.error) co_return co_await http::replyError(ex, 400, r.error.message());
      if (r.size == 0) break;
      total += r.size;
      if (total >= nextPause) {
        nextPause += 8 << 20;
        pause.expires_after(2ms);
        co_await pause.async_wait(kUseTuple);
      }
    }
    co_await http::reply(ex, 200, std::to_string(total));
  }

  asio::awaitable<void> handleWait(http::Exchange& ex) {
    facts_.update([&] { ++facts.waitsStarted; });
    asio::steady_timer timer(co_await asio::this_coro::executor, 120s);
    auto [ec] = co_await timer.async_wait(kUseTuple);
    if (ec == asio::error::operation_aborted && ex.cancelled()) {
      facts_.update([&] { ++facts.waitsCancelled; });
      co_return;
    }
    facts_.update([&] { ++facts.waitsAnswered; });
    co_await http::reply(ex, 200, "late");
  }

  // Every request waits until kHoldTarget of them are in their handlers at once, then all answer.
  // One connection: every handler runs on its strand, so the gate needs no lock of its own.
  asio::awaitable<void> handleHold(http::Exchange& ex) {
    if (!gate_)
      gate_ = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor, 60s);
    auto gate = gate_;
    int now = 0;
    facts_.update([&] {
      now = ++facts.active;
      facts.maxActive = std::max(facts.maxActive, now);
    });
    if (now >= kHoldTarget) gate->expires_at(std::chrono::steady_clock::time_point::min());
    co_await gate->async_wait(kUseTuple);
    facts_.update([&] { --facts.active; });
    co_await http::reply(ex, 200, "held");
  }

  CommandResult curl(const std::string& options) const {
    return runCommand("curl -sS --max-time 120 --cacert " +
                      shellQuoted(server_->caFile().string()) + " " + options);
  }

  // Runs the raw client of h2_raw_client.py; returns its result line.
  std::string rawClient(const char* mode) const {
    const std::string script = std::string(RAVO_TEST_SOURCE_DIR) + "/h2_raw_client.py";
    std::string out = runCommand("/usr/bin/python3 " + shellQuoted(script) + " " +
                                 std::to_string(server_->port()) + " " +
                                 shellQuoted(server_->caFile().string()) + " " + mode)
                          .output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  template <class Predicate>
  bool waitFor(Predicate&& done) {
    return facts_.waitFor(std::forward<Predicate>(done));
  }

  TempFolder dir_;
  Facts facts;
  Observations facts_;
  std::shared_ptr<asio::steady_timer> gate_;
  std::unique_ptr<TlsTestServer> server_;
};

TEST_F(H2SessionTest, RepliesArriveWholeOverConcurrentStreams) {
  start();
  const std::string file = readText(dir_ / "file.bin");
  std::string command = "--http2 -Z --no-progress-meter";
  const char* outputs[] = {"a", "b", "c", "d"};
  for (const char* name : outputs) {
    const char* path = std::string_view(name) == "c" ? "/stream" : "/file";
    command += " " + server_->url(path) + " -o " + (dir_ / name).string();
  }
  ASSERT_EQ(curl(command).exitCode, 0);
  EXPECT_TRUE(readText(dir_ / "a") == file);
  EXPECT_TRUE(readText(dir_ / "b") == file);
  EXPECT_TRUE(readText(dir_ / "c") == streamedBody());
  EXPECT_TRUE(readText(dir_ / "d") == file);
}

TEST_F(H2SessionTest, HandlersThatEndBadlyNeverLookComplete) {
  start();
  struct Case {
    const char* path;
    const char* expected;  // curl's exit code, then status and body; "" after a reset
  };
  for (const Case& c : {Case{"/nothing", "0 200 "},  // nothing written: an empty 200
                        Case{"/throw", "0 500 500 Internal Server Error\n"},
                        // 100 bytes announced, 10 sent: the stream is reset (curl: 92)
                        Case{"/throw-midway", "92"}, Case{"/short", "92"}}) {
    SCOPED_TRACE(c.path);
    const auto result = curl("--http2 -w ' %{http_code}' " + server_->url(c.path) + " 2>/dev/null");
    std::string got = std::to_string(result.exitCode);
    if (result.exitCode == 0) {
      const auto space = result.output.rfind(' ');
      got += " " + result.output.substr(space + 1) + " " + result.output.substr(0, space);
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(H2SessionTest, HeadCarriesTheLengthAndNoBody) {
  start();
  const auto head = curl("--http2 -I " + server_->url("/file"));
  EXPECT_NE(head.output.find("HTTP/2 200"), std::string::npos) << head.output;
  EXPECT_NE(head.output.find("content-length: 8388608"), std::string::npos) << head.output;
  // The HEADERS frame ends the stream (flags END_STREAM | END_HEADERS); no DATA follows.
  const auto frames = runCommand("nghttp -nv -H ':method: HEAD' " + server_->url("/file"));
  const auto headers = frames.output.find("recv HEADERS frame");
  ASSERT_NE(headers, std::string::npos) << frames.output;
  const std::string line =
      frames.output.substr(headers, frames.output.find('\n', headers) - headers);
  EXPECT_NE(line.find("flags=0x05"), std::string::npos) << line;
  EXPECT_EQ(frames.output.find("recv DATA frame"), std::string::npos) << frames.output;
}

TEST_F(H2SessionTest, UploadStreamsAtTheHandlersPaceInFlatMemory) {
  start();
  constexpr std::uint64_t kUpload = std::uint64_t{512} << 20;
  std::ofstream(dir_ / "upload.bin").close();
  std::filesystem::resize_file(dir_ / "upload.bin", kUpload);
  resetPeakResident();
  const std::size_t before = peakResidentBytes();
  const auto result =
      curl("--http2 -T " + (dir_ / "upload.bin").string() + " " + server_->url("/upload"));
  EXPECT_EQ(result.output, std::to_string(kUpload));
  // The handler reads slower than loopback delivers: without flow control the body would pile up.
  if (kResidentSizeMeaningful) {
    // Compared as sums: the kernel's resident counts lag by a few pages, so the peak read later
    // can come out below the size read at the reset.
    EXPECT_LT(peakResidentBytes(), before + (std::size_t{64} << 20));
  }
}

TEST_F(H2SessionTest, ConcurrentUploadsOnOneConnectionAllArrive) {
  start();
  std::string files;
  for (int i = 0; i < 8; ++i) {
    const auto path = dir_ / ("part" + std::to_string(i)).c_str();
    std::ofstream(path).close();
    std::filesystem::resize_file(path, 8 << 20);
    files += (i ? "," : "") + path.string();
  }
  const auto result = curl("--http2 -Z --parallel-max 8 --no-progress-meter -T '{" + files + "}' " +
                           server_->url("/upload/"));
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += std::to_string(8 << 20);
  EXPECT_EQ(result.output, expected);
}

TEST_F(H2SessionTest, UnreadBodiesGiveTheirWindowBack) {
  start();
  // Six 2 MiB bodies the handler never reads, then an upload: the connection's window (4 MiB)
  // would be spent long before the upload if unread bytes were not returned.
  EXPECT_EQ(rawClient("unread"), std::to_string(8 << 20));
}

// The server measures round trips with PINGs while a body arrives. A sender that answers only
// once it has spent its window looks like a long link and gets a larger window; one that never
// answers gets one probe and the fixed window. Either way the upload and the connection go on.
TEST_F(H2SessionTest, RoundTripProbesGrowTheWindowAndCostASilentPeerNothing) {
  start();
  const std::string uploaded = std::to_string(32 << 20);
  EXPECT_EQ(rawClient("pings"), uploaded + " grew echo GET");
  EXPECT_EQ(rawClient("silent"), uploaded + " fixed pings 1 echo GET");
}

// Windows grown for a fast sender must not let a handler that falls behind buffer them: the
// connection stops reading at one initial stream window (8 MiB) and the kernel holds the rest.
TEST_F(H2SessionTest, GrownWindowsBufferNoMoreThanTheInitialOneForAHandlerThatWaits) {
  start();
  resetPeakResident();
  const std::size_t before = peakResidentBytes();
  EXPECT_EQ(rawClient("late"), std::to_string(24 << 20) + " grew");
  if (kResidentSizeMeaningful) {
    // 24 MiB would sit in the stream's inbox if the grown window alone bounded it.
    EXPECT_LT(peakResidentBytes(), before + (std::size_t{14} << 20));
  }
}

TEST_F(H2SessionTest, ConcurrentStreamsStayWithinTheLimit) {
  start();
  const auto load = runCommand("h2load -n 150 -c 1 -m 150 " + server_->url("/hold"));
  EXPECT_NE(load.output.find("150 succeeded"), std::string::npos) << load.output;
  std::lock_guard lock(facts_.mutex());
  EXPECT_EQ(facts.maxActive, 100);
}

TEST_F(H2SessionTest, AClosedConnectionCancelsTheWaitingRequest) {
  start();
  for (const char* protocol : {"--http2", "--http1.1"}) {
    SCOPED_TRACE(protocol);
    int before = 0;
    facts_.update([&] { before = facts.waitsCancelled; });
    EXPECT_EQ(
        runCommand("curl -sS --max-time 1 --cacert " + shellQuoted(server_->caFile().string()) +
                   " " + protocol + " " + server_->url("/wait") + " 2>/dev/null")
            .exitCode,
        28);
    EXPECT_TRUE(waitFor([&] { return facts.waitsCancelled == before + 1; }));
  }
  std::lock_guard lock(facts_.mutex());
  EXPECT_EQ(facts.waitsAnswered, 0);
}

TEST_F(H2SessionTest, AResetStreamCancelsOnlyItsRequest) {
  start();
  EXPECT_EQ(rawClient("reset"), "echo GET");
  EXPECT_TRUE(waitFor([&] { return facts.waitsCancelled == 1; }));
  std::lock_guard lock(facts_.mutex());
  EXPECT_EQ(facts.waitsAnswered, 0);
}

TEST_F(H2SessionTest, RapidResetsEndTheConnection) {
  start();
  EXPECT_EQ(rawClient("rapid"), "echo GET; ended");
  // Every request the flood started was cancelled and ended.
  std::lock_guard lock(facts_.mutex());
  EXPECT_EQ(facts.waitsAnswered, 0);
}

TEST_F(H2SessionTest, AStreamWhoseWindowStaysShutIsReset) {
  http::Http2Options options;
  options.stallLimit = 1s;
  start(options);
  // A file read piece by piece, and one piece written at once.
  for (const char* path : {"/big", "/big-piece"}) {
    SCOPED_TRACE(path);
    facts_.update([&] { facts.bigEnded = false; });
    EXPECT_EQ(rawClient((std::string("shut ") + path).c_str()), "reset echo GET");
    ASSERT_TRUE(waitFor([&] { return facts.bigEnded; }));
    std::lock_guard lock(facts_.mutex());
    EXPECT_TRUE(facts.bigError);
  }
}

TEST_F(H2SessionTest, APeerThatStopsReadingIsDropped) {
  http::Http2Options options;
  options.stallLimit = 1s;
  start(options);
  resetPeakResident();
  const std::size_t before = peakResidentBytes();
  ChildProcess client("exec curl -sS --http2 --cacert " + server_->caFile().string() +
                      " -o /dev/null " + server_->url("/big"));
  ASSERT_TRUE(waitFor([&] { return facts.bigStarted; }));
  client.signal(SIGSTOP);
  ASSERT_TRUE(waitFor([&] { return facts.bigEnded; }));
  std::lock_guard lock(facts_.mutex());
  EXPECT_TRUE(facts.bigError) << "the 1 GiB reply cannot have been read by a stopped client";
  if (kResidentSizeMeaningful) {
    EXPECT_LT(peakResidentBytes(), before + (std::size_t{64} << 20));
  }
}

TEST_F(H2SessionTest, AConnectionWithNoOpenStreamGetsGoawayAtTheIdleLimit) {
  http::Http2Options options;
  options.idleLimit = 1s;
  start(options);
  EXPECT_EQ(rawClient("idle"), "goaway 0");
}

// The program's end: GOAWAY first, the open stream may go on for the grace time, then it is
// cancelled and TLS ends with close_notify.
TEST_F(H2SessionTest, AnEndingServerSendsGoawayThenCancelsAndSaysGoodbye) {
  http::ServerOptions options;
  options.connections = std::make_shared<http::ConnectionTable>();
  start({}, options);
  std::string result;
  std::thread client([&] { result = rawClient("drain"); });
  ASSERT_TRUE(waitFor([&] { return facts.waitsStarted == 1; }));
  options.connections->stop(http::StopKind::drain);
  EXPECT_FALSE(options.connections->waitUntilEmpty(300ms));
  options.connections->stop(http::StopKind::now);
  EXPECT_TRUE(options.connections->waitUntilEmpty(10s));
  client.join();
  EXPECT_EQ(result, "goaway 0 last 1 of 1; close_notify");
  EXPECT_TRUE(waitFor([&] { return facts.waitsCancelled == 1; }));
}

}  // namespace
}  // namespace ravo::test
