/*
 * Drives a live HTTP/1.1 server over loopback and checks both the bytes on the wire and what
 * becomes of the connection. Each test starts a server with a handler coroutine, which answers
 * through the exchange it is given, while a client sends requests and reads the replies. Several
 * tests send a further request on the same connection: its reply shows that the server found the
 * exact end of the one before. Handlers run apart from the test's own thread, so what they observe
 * comes back through atomics, and tests wait on those before acting on a handler's progress.
 */
#include "http/server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <thread>
#include <vector>

#include "http/connection_table.hpp"
#include "http/loopback_client.hpp"
#include "http/reply.hpp"
#include "platform/file.hpp"
#include "support/eventually.hpp"
#include "support/raw_client.hpp"
#include "support/temp_folder.hpp"
#include "support/test_bytes.hpp"
#include "test_server.hpp"
#include "util/log.hpp"

namespace ravo::http {
namespace {

using namespace std::chrono_literals;

// Puts the decoded path into the body, so that a test can tell which request a reply belongs to.
asio::awaitable<void> echoPath(Exchange& ex) {
  co_await reply(ex, 200, "path=" + ex.request().path);
}

TEST(Http1Session, DecodesTheTargetAndKeepsTheConnection) {
  TestServer server(echoPath);
  test::RawClient client(server.port());
  // Both requests go out in one send, so the second is already there while the first is being
  // answered.
  client.send("GET /a%20b?k=1 HTTP/1.1\r\nHost: x\r\n\r\nGET /second HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string replies = client.readUntil("path=/second");
  // The 9 bytes are "path=/a b": %20 has become one space and the query is not part of the path.
  EXPECT_NE(replies.find("Content-Length: 9\r\n\r\npath=/a b"), std::string::npos) << replies;
  EXPECT_NE(replies.find("path=/second"), std::string::npos) << replies;
  EXPECT_FALSE(client.closed());
}

TEST(Http1Session, RefusesMalformedRequests) {
  TestServer server(echoPath);
  for (std::string_view request : {
           "GET /%zz HTTP/1.1\r\nHost: x\r\n\r\n",
           "GET relative HTTP/1.1\r\n\r\n",
           "NONSENSE\r\n\r\n",
           "GET / HTTP/1.1 extra\r\nHost: x\r\n\r\n",
           "GET / HTTP/9.9\r\nHost: x\r\n\r\n",
           "GET / HTTP/1.1\r\nBad Field: x\r\n\r\n",
           "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
           "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n",
           "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
           "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
           "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n",
       }) {
    // Each request needs a fresh connection, because the server closes the one on which it refused
    // a request.
    test::RawClient client(server.port());
    client.send(request);
    EXPECT_TRUE(client.waitForClose()) << request;
    EXPECT_TRUE(client.received().starts_with("HTTP/1.1 400 ")) << request << client.received();
  }
}

TEST(Http1Session, ClosesAConnectionWhoseHeadDoesNotArriveInTime) {
  ServerOptions options;
  options.headerTimeout = 200ms;
  TestServer server(echoPath, options);
  test::RawClient silent(server.port());
  EXPECT_TRUE(silent.waitForClose());
  test::RawClient slow(server.port());
  // A request line without the blank line that ends the head: having sent something does not lift
  // the limit, and the close comes without any reply.
  slow.send("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(slow.waitForClose());
  EXPECT_EQ(slow.received(), "");
}

TEST(Http1Session, AnIdleKeptConnectionIsClosedAtTheHeadLimitABusyOneIsNot) {
  ServerOptions options;
  options.headerTimeout = 300ms;
  // The slow path takes 900 ms, three times the head limit, so a limit that kept running during a
  // request would cut its reply off.
  TestServer server(
      [](Exchange& ex) -> asio::awaitable<void> {
        if (ex.request().path == "/slow") {
          // A waiting request (or a reply still being written) outlasts the head limit.
          asio::steady_timer wait(co_await asio::this_coro::executor, 900ms);
          co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
        }
        co_await reply(ex, 200, "path=" + ex.request().path);
      },
      options);
  test::RawClient idle(server.port());
  idle.send("GET /one HTTP/1.1\r\nHost: x\r\n\r\n");
  idle.readUntil("path=/one");
  EXPECT_TRUE(idle.waitForClose(3s));

  test::RawClient busy(server.port());
  busy.send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(busy.readUntil("path=/slow").find("path=/slow"), std::string::npos);
  // The limit must also start afresh after the long request; otherwise the connection would be
  // overdue as soon as it went back to waiting.
  busy.send("GET /two HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(busy.readUntil("path=/two").find("path=/two"), std::string::npos);
}

// Heads the field store cannot hold: one value of 65,535 bytes, and the preflight a browser sends
// for a fetch() with 7,000 custom header names (~150 kB of Access-Control-Request-Headers).
TEST(Http1Session, AnswersHeadsTooLargeToHoldWith431AndKeepsServing) {
  std::string names;
  for (int i = 0; i < 7000; ++i)
    names += (i ? ", x-custom-field-" : "x-custom-field-") + std::to_string(i);
  const std::string heads[] = {
      "GET / HTTP/1.1\r\nHost: x\r\nX: " + std::string(65535, 'a') + "\r\n\r\n",
      "OPTIONS /api/upload HTTP/1.1\r\nHost: x\r\nOrigin: http://elsewhere\r\n"
      "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: " +
          names + "\r\n\r\n",
  };
  TestServer server(echoPath);
  for (const auto& head : heads) {
    test::RawClient client(server.port());
    client.send(head);
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(client.received().starts_with("HTTP/1.1 431 ")) << client.received();
    // The refused connection is closed, so a new one is needed to show that the server itself
    // survived the oversized head.
    auto r = requestLoopback(server.port(), "GET", "/after", {}, "", 5s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "path=/after");
  }
}

TEST(Http1Session, StreamsTheBodyAndAnswersExpectContinue) {
  std::atomic<std::size_t> bodyBytes = 0;
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    // A buffer far smaller than the body makes the handler read at least 300 times.
    std::array<char, 1000> chunk;
    for (;;) {
      BodyRead r = co_await ex.readBody(chunk);
      // A read of size 0 without an error is the end of the body; an error means that the body
      // broke off.
      if (r.error || r.size == 0) break;
      bodyBytes += r.size;
    }
    co_await reply(ex, 200, "got " + std::to_string(bodyBytes.load()));
  });
  test::RawClient client(server.port());
  client.send(
      "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 300000\r\nExpect: 100-continue\r\n\r\n");
  // The client holds the body back until the interim reply has arrived, and nothing may come
  // before that reply.
  EXPECT_TRUE(client.readUntil("\r\n\r\n").starts_with("HTTP/1.1 100 Continue\r\n\r\n"));
  client.send(std::string(300000, 'x'));
  EXPECT_NE(client.readUntil("got 300000").find("got 300000"), std::string::npos);
}

// A body of known length: however it arrives (with the head, in pieces slower than the reads,
// in one go), the handler gets exactly its bytes in order, and the request pipelined behind it
// is still read and answered on the same connection.
TEST(Http1Session, ABodyOfKnownLengthEndsAtItsLastByteWhateverItsPace) {
  std::string body(700'000, '\0');
  // Neighbouring bytes differ (a, h, o, v, c and so on) and the pattern repeats only after 26, so
  // swapped or lost pieces show up unless they are shifted by a multiple of 26.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i * 7 % 26);
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    if (ex.request().method == "GET") {
      co_await reply(ex, 200, "next");
      co_return;
    }
    std::string got;
    // At 524,288 bytes the buffer is smaller than the body, so even a body sent at once takes more
    // than one read.
    std::vector<char> chunk(512 * 1024);
    for (;;) {
      BodyRead r = co_await ex.readBody(chunk);
      if (r.error || r.size == 0) break;
      got.append(chunk.data(), r.size);
    }
    // Only a short verdict is sent back, which keeps 700,000 bytes out of the reply and of any
    // failure message.
    const std::string verdict = got == body ? "same" : "differs, " + std::to_string(got.size());
    co_await reply(ex, 200, verdict);
  });
  const std::string head =
      "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  const std::string next = "GET /next HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* name;
    std::size_t withHead;  // body bytes in the head's send
    std::size_t piece;     // then sent in pieces of this size
    std::chrono::milliseconds pause;
  };
  // With the whole body in the first send, the loop below does not run and the piece size of 0 is
  // not used. The third case sends 1,000 bytes and then 14 pieces, the last of 49,000; the fourth
  // sends 10 bytes and then 171 pieces, the last of 3,160.
  for (const Case& c :
       {Case{"in one send", body.size(), 0, 0ms}, Case{"after the head", 0, body.size(), 0ms},
        Case{"in pieces below the wake mark", 1000, 50'000, 20ms},
        Case{"in small pieces", 10, 4099, 0ms}}) {
    SCOPED_TRACE(c.name);
    test::RawClient client(server.port());
    std::size_t sent = c.withHead;
    // The next request travels in the same send as the last body byte, here or in the loop. A
    // server that reads past the declared length would hand its bytes to the handler or lose them.
    client.send(head + body.substr(0, sent) + (sent == body.size() ? next : ""));
    while (sent < body.size()) {
      std::this_thread::sleep_for(c.pause);
      const std::size_t n = std::min(c.piece, body.size() - sent);
      client.send(body.substr(sent, n) + (sent + n == body.size() ? next : ""));
      sent += n;
    }
    const std::string replies = client.readUntil("next");
    EXPECT_NE(replies.find("\r\n\r\nsame"), std::string::npos) << replies.substr(0, 300);
    EXPECT_NE(replies.find("\r\n\r\nnext"), std::string::npos);
    EXPECT_FALSE(client.closed());
  }
}

// A client that goes away in the middle of a body: every byte it sent reaches the handler, then
// the read fails and the request counts as cancelled.
TEST(Http1Session, ABodyBrokenOffDeliversWhatCameAndThenFails) {
  std::atomic<std::size_t> got = 0;
  std::atomic<bool> ended = false;
  std::atomic<bool> cancelled = false;
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    std::vector<char> chunk(512 * 1024);
    for (;;) {
      BodyRead r = co_await ex.readBody(chunk);
      if (r.error || r.size == 0) {
        // Both conditions are needed: the read has to fail, and the exchange has to know by then
        // that its client is gone.
        cancelled = r.error && ex.cancelled();
        break;
      }
      got += r.size;
    }
    // Set last, because the test reads the byte count and the cancelled flag as soon as it sees
    // this one.
    ended = true;
  });
  test::RawClient client(server.port());
  client.send("POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n" +
              std::string(300'000, 'x'));
  // Only 300,000 of the promised 1,000,000 bytes have been sent, so the close falls in the middle
  // of the body.
  client.close();
  ASSERT_TRUE(test::eventually([&] { return ended.load(); }));
  EXPECT_EQ(got, 300'000u);
  EXPECT_TRUE(cancelled);
}

TEST(Http1Session, ChunksAResponseOfUnknownLengthAndDropsTheBodyOfHead) {
  TestServer server([](Exchange& ex) -> asio::awaitable<void> {
    // Without a length the end of the body has to be marked in the stream itself, which HTTP/1.1
    // does with chunks.
    co_await ex.writeHead(200, std::nullopt);
    co_await ex.writeBody(std::string_view("hello"));
    co_await ex.writeBody(std::string_view(" world"));
    co_await ex.finish();
  });
  test::RawClient client(server.port());
  client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string chunked = client.readUntil("0\r\n\r\n");
  EXPECT_NE(chunked.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
  // Each write becomes a chunk of its own: 5 bytes, then 6 with the leading space. The empty chunk
  // written at the finish ends the body.
  EXPECT_NE(chunked.find("\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"), std::string::npos)
      << chunked;

  TestServer sized(echoPath);
  test::RawClient head(sized.port());
  // The GET behind the HEAD shows that no body bytes were sent in between. The length is still
  // that of the body a GET would have had, 7 for "path=/h".
  head.send("HEAD /h HTTP/1.1\r\nHost: x\r\n\r\nGET /after HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string replies = head.readUntil("path=/after");
  EXPECT_NE(replies.find("Content-Length: 7\r\n"), std::string::npos);
  EXPECT_EQ(replies.find("path=/h"), std::string::npos) << replies;
}

// A file's bytes go out with the head held back for them: each reply arrives whole (larger than
// the socket's buffer, so the sending waits for room), nothing stays held after its end, and the
// connection serves the next request.
TEST(Http1Session, FileRepliesArriveWholeAndKeepTheConnection) {
  test::TempFolder folder;
  // Random content makes a range sent from the wrong offset differ from the expected bytes.
  const std::string bytes = test::randomBytes(6 << 20);
  test::writeText(folder / "data", bytes);
  struct Case {
    const char* target;
    std::uint64_t offset, length;
    bool chunked;
  };
  const Case cases[] = {{"/whole", 0, bytes.size(), false},
                        {"/range", (1 << 20) + 3, 2 << 20, false},
                        {"/chunked", 5, 1 << 20, true},  // one chunk: "100000" in hex
                        {"/last-byte", bytes.size() - 1, 1, false}};
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    for (const Case& c : cases) {
      if (ex.request().path != c.target) continue;
      ReadOnlyFile file;
      // A false result means that the file was opened. EXPECT is used because the ASSERT macros
      // contain a plain return, which a coroutine may not have.
      EXPECT_FALSE(file.open(folder / "data"));
      const std::optional<std::uint64_t> length =
          c.chunked ? std::nullopt : std::optional(c.length);
      co_await ex.writeHead(200, length);
      // The length is passed here even when the head announced none, since it also says how much
      // of the file to send.
      co_await ex.writeFile(file, c.offset, c.length);
      co_await ex.finish();
      co_return;
    }
    co_await echoPath(ex);
  });
  for (const Case& c : cases) {
    test::RawClient client(server.port());
    client.send(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string body = bytes.substr(c.offset, c.length);
    // Waits for the last 32 bytes of the reply's body. The minimum matters for the one-byte case,
    // where subtracting 32 from the size would wrap around and make substr throw.
    const std::string ending = body.substr(body.size() - std::min<std::size_t>(body.size(), 32)) +
                               (c.chunked ? "\r\n0\r\n\r\n" : "");
    const std::string reply = client.readUntil(ending);
    const std::size_t headEnd = reply.find("\r\n\r\n") + 4;
    // In the chunked case the whole range is one chunk, so its size line comes once, before the
    // bytes, and the empty chunk follows them.
    const std::string framed = c.chunked ? "100000\r\n" + body + "\r\n0\r\n\r\n" : body;
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 ")) << c.target;
    EXPECT_EQ(reply.size() - headEnd, framed.size()) << c.target;
    // Compared as a plain condition, so that a mismatch does not print megabytes of random bytes.
    EXPECT_TRUE(reply.substr(headEnd) == framed) << c.target;

    client.send("GET /next HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(client.readUntil("path=/next").find("path=/next"), std::string::npos) << c.target;
    EXPECT_FALSE(client.closed()) << c.target;
  }
}

TEST(Http1Session, ClosesAfterAnErrorSentBeforeTheBodyWasRead) {
  TestServer server(
      [](Exchange& ex) -> asio::awaitable<void> { co_await replyError(ex, 401, "no"); });
  test::RawClient client(server.port());
  // Only 12 of the announced 100,000,000 bytes are sent, so a server that waited for the rest
  // before answering would hang. Having answered, it has to close: later body bytes would
  // otherwise be taken for a request.
  client.send(
      "POST /api/upload HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\npartial body");
  EXPECT_TRUE(client.waitForClose());
  EXPECT_TRUE(client.received().starts_with("HTTP/1.1 401 Unauthorized\r\n")) << client.received();
  EXPECT_NE(client.received().find("Connection: close\r\n"), std::string::npos);
  EXPECT_TRUE(client.received().ends_with("\r\n\r\nno\n"));
}

// A multipart reader stops at the final boundary and leaves the epilogue unread: a short rest
// is read for it so that the connection carries the next request; a long one still closes.
TEST(Http1Session, AShortUnreadRestOfTheBodyKeepsTheConnection) {
  TestServer server([](Exchange& ex) -> asio::awaitable<void> {
    // Room for exactly "hello", so one read cannot also take in the bytes behind it.
    std::array<char, 5> chunk;
    co_await ex.readBody(chunk);  // the "multipart" part, not its epilogue
    co_await reply(ex, 200, "path=" + ex.request().path);
  });
  test::RawClient client(server.port());
  // The length of 9 covers "hello" and 4 more bytes that the handler leaves unread. Unless the
  // server drops them, the next request line would begin with those bytes.
  client.send(
      "POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 9\r\n\r\nhello\r\n--"
      "GET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string replies = client.readUntil("path=/next");
  EXPECT_EQ(replies.find("Connection: close"), std::string::npos) << replies;
  EXPECT_NE(replies.find("path=/next"), std::string::npos) << replies;

  test::RawClient large(server.port());
  // Here 999,995 bytes are still outstanding when the handler replies, too many to wait for, and
  // the reply has to announce the close.
  large.send("POST /up HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\nhello");
  EXPECT_NE(large.readUntil("path=/up").find("Connection: close\r\n"), std::string::npos);
}

TEST(Http1Session, AClientThatGoesAwayCancelsItsWaitingRequest) {
  std::atomic<int> cancelled = 0;
  std::atomic<int> started = 0;
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::hours(1));
    // Counted just before the wait, so that the client leaves only once its request has reached
    // the handler.
    ++started;
    // The tuple form hands the abort back as an error code instead of throwing, so the handler can
    // go on and look at the exchange.
    auto [ec] = co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
    if (ec == asio::error::operation_aborted && ex.cancelled()) ++cancelled;
  });
  {
    test::RawClient client(server.port());
    client.send("GET /api/state?wait=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    while (started == 0) std::this_thread::sleep_for(5ms);
    client.close();
  }
  while (cancelled == 0) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(cancelled, 1);
}

// The next request may arrive while the one before still waits (the connection then watches
// for the client going): it is answered after it, on the same connection.
TEST(Http1Session, ARequestArrivingWhileTheOneBeforeWaitsIsAnsweredAfterIt) {
  std::atomic<int> started = 0;
  TestServer server([&](Exchange& ex) -> asio::awaitable<void> {
    if (ex.request().path == "/wait") {
      ++started;
      asio::steady_timer wait(co_await asio::this_coro::executor, 300ms);
      co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
      // If the arrival of the next request were mistaken for the client leaving, the handler would
      // end here without a reply and the search for the first path would fail.
      if (ex.cancelled()) co_return;
    }
    co_await reply(ex, 200, "path=" + ex.request().path);
  });
  test::RawClient client(server.port());
  client.send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
  while (started == 0) std::this_thread::sleep_for(5ms);
  client.send("GET /next HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string replies = client.readUntil("path=/next");
  const auto first = replies.find("path=/wait");
  ASSERT_NE(first, std::string::npos) << replies;
  // Searching from the first reply onwards checks the order as well as the presence of the second.
  EXPECT_NE(replies.find("path=/next", first), std::string::npos) << replies;
  EXPECT_FALSE(client.closed());
}

// The program's end after its grace time: a request still waiting is cancelled, at its next
// wait too, although the request before it on the connection turned the throw on cancellation
// off; the connection then ends without a failure.
TEST(Http1Session, TheStopAfterTheGraceTimeCancelsAWaitingHandler) {
  test::TempFolder scratch;
  // The log goes to a scratch file so that the last check can look for a reported failure.
  ASSERT_TRUE(openLogFile(scratch / "ravo.log"));
  std::atomic<int> started = 0;
  std::atomic<int> cancelled = 0;
  std::atomic<int> threwAtNextWait = 0;
  ServerOptions options;
  // The test keeps its own hold on the table that it passes to the server, since it stops the
  // connections through it.
  options.connections = std::make_shared<ConnectionTable>();
  TestServer server(
      [&](Exchange& ex) -> asio::awaitable<void> {
        if (ex.request().path == "/keep-going") {
          // This setting belongs to the coroutine's thread of execution, which can outlast one
          // handler. The next request on the connection must find it switched back on.
          co_await asio::this_coro::throw_if_cancelled(false);
          co_await reply(ex, 200, "kept");
          co_return;
        }
        asio::steady_timer wait(co_await asio::this_coro::executor, std::chrono::hours(1));
        ++started;
        auto [ec] = co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
        if (ec == asio::error::operation_aborted && ex.cancelled()) ++cancelled;
        try {
          // The timer is due at once, so the wait would succeed if it were started. The exception
          // comes from the await itself, which sees that the coroutine has already been cancelled.
          wait.expires_after(0s);
          co_await wait.async_wait(asio::as_tuple(asio::use_awaitable));
        } catch (const boost::system::system_error&) {
          ++threwAtNextWait;
        }
      },
      options);
  test::RawClient client(server.port());
  client.send("GET /keep-going HTTP/1.1\r\nHost: x\r\n\r\n");
  client.readUntil("kept");
  client.send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
  while (started == 0) std::this_thread::sleep_for(5ms);
  // Draining lets a request in progress carry on, so the table still holds this connection after
  // 200 ms; only the second stop ends the hour-long wait.
  options.connections->stop(StopKind::drain);
  EXPECT_FALSE(options.connections->waitUntilEmpty(200ms));  // in a request: it may finish
  options.connections->stop(StopKind::now);
  EXPECT_TRUE(client.waitForClose());
  // The counters are read only after the connection has left the table, when its handler is done.
  EXPECT_TRUE(options.connections->waitUntilEmpty(5s));
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(threwAtNextWait, 1);
  EXPECT_EQ(test::readText(scratch / "ravo.log").find("failed"), std::string::npos)
      << test::readText(scratch / "ravo.log");
}

TEST(Http1Session, AHandlerThatThrowsGetsA500) {
  TestServer server([](Exchange&) -> asio::awaitable<void> {
    throw std::runtime_error("boom");
    // Not reached, but its presence makes the lambda a coroutine: the exception then surfaces when
    // the server awaits the handler, not while it calls it.
    co_return;
  });
  auto r = requestLoopback(server.port(), "GET", "/", {}, "", 5s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
}

}  // namespace
}  // namespace ravo::http
