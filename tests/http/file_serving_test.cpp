/*
 * Serves a real ten-byte file through serveFile on a fake exchange and checks the status, headers
 * and body of each reply. The fixture writes the file with a fixed modification time, opens it and
 * takes its status once; each serve call then runs one request against that shared state. The
 * tests go through whole, partial, conditional and refused replies, and last the choice of content
 * type.
 */
#include "http/file_serving.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "http/preconditions.hpp"
#include "http/type_table.hpp"
#include "support/fake_exchange.hpp"

namespace ravo::http {
namespace {

// Tue, 05 Mar 2024 14:03:07 GMT, the date the tests below spell out in headers; change them
// together.
constexpr std::int64_t kModified = 1709647387;

class FileServing : public testing::Test {
 protected:
  void SetUp() override {
    // With no file at this path, the expected types do not depend on the type list of the machine
    // running the tests.
    initTypeTable("/nonexistent");
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("ravo-serve-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "data";
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the time is set; a later flush would replace that time.
    std::ofstream(path_, std::ios::binary) << "0123456789";
    std::filesystem::last_write_time(
        path_, std::filesystem::file_time_type::clock::from_sys(
                   std::chrono::sys_seconds{std::chrono::seconds{kModified}}));
    // Both calls return an error value, so false means success. The status is read after the time
    // is set, since serveFile gets its facts from it.
    ASSERT_FALSE(file_.open(path_));
    ASSERT_FALSE(file_.status(status_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  test::FakeExchange serve(std::string method,
                           std::vector<std::pair<std::string, std::string>> headers) {
    Request r = test::makeRequest(std::move(method), "/f/x");
    for (auto& [n, v] : headers) r.headers.add(n, v);
    test::FakeExchange ex(std::move(r));
    // Set before serveFile runs, so that a test can tell whether a reply keeps or drops a header
    // already in place.
    ex.responseHeaders().set("Cache-Control", "private, max-age=3600");
    ex.run([&](test::FakeExchange& e) {
      return serveFile(e, file_, status_, "text/plain; charset=utf-8");
    });
    return ex;
  }

  std::filesystem::path dir_, path_;
  ReadOnlyFile file_;
  FileStatus status_;
};

TEST_F(FileServing, WholeFileWithValidatorAndRangeSupport) {
  auto ex = serve("GET", {});
  EXPECT_EQ(ex.status(), 200);
  EXPECT_EQ(ex.body, "0123456789");
  EXPECT_EQ(ex.declaredLength, 10u);
  EXPECT_EQ(ex.header("Accept-Ranges"), "bytes");
  EXPECT_EQ(ex.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(ex.header("Last-Modified"), "Tue, 05 Mar 2024 14:03:07 GMT");
  EXPECT_TRUE(ex.finished);

  // HEAD must announce the same length as GET while sending no bytes.
  auto head = serve("HEAD", {});
  EXPECT_EQ(head.status(), 200);
  EXPECT_EQ(head.declaredLength, 10u);
  EXPECT_EQ(head.body, "");
}

TEST_F(FileServing, OneRangeAndSeveralRanges) {
  auto one = serve("GET", {{"Range", "bytes=0-1"}});
  EXPECT_EQ(one.status(), 206);
  EXPECT_EQ(one.body, "01");
  EXPECT_EQ(one.header("Content-Range"), "bytes 0-1/10");
  EXPECT_EQ(one.declaredLength, 2u);

  auto many = serve("GET", {{"Range", "bytes=0-0,-2"}});
  EXPECT_EQ(many.status(), 206);
  const std::string type = many.header("Content-Type");
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary="));
  // The boundary is taken from the reply itself, so the test holds for any value. The prefix
  // checked above has its only equals sign right before it.
  const std::string b = type.substr(type.find('=') + 1);
  EXPECT_EQ(
      many.body,
      "--" + b +
          "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Range: bytes 0-0/10\r\n\r\n0" +
          "\r\n--" + b +
          "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Range: bytes 8-9/10\r\n\r\n89" +
          "\r\n--" + b + "--\r\n");
  // The declared length covers the part heads and delimiters too, not just the three file bytes.
  EXPECT_EQ(many.declaredLength, many.body.size());

  // A stale If-Range sends everything.
  auto stale = serve("GET", {{"Range", "bytes=0-1"}, {"If-Range", formatHttpDate(kModified - 5)}});
  EXPECT_EQ(stale.status(), 200);
  EXPECT_EQ(stale.body, "0123456789");
}

TEST_F(FileServing, UnsatisfiableAndConditionalAnswers) {
  // Offsets in the file run from 0 to 9, so 10 is the first one that cannot be served.
  auto beyond = serve("GET", {{"Range", "bytes=10-"}});
  EXPECT_EQ(beyond.status(), 416);
  EXPECT_EQ(beyond.header("Content-Range"), "bytes */10");
  // The caching header that serve set must be gone, or the refusal could be cached for an hour.
  EXPECT_EQ(beyond.header("Cache-Control"), "");
  EXPECT_EQ(beyond.header("Last-Modified"), "");
  EXPECT_EQ(beyond.header("Content-Type"), "text/plain; charset=utf-8");

  // A header that does not parse is also refused with 416, but without the file size in
  // Content-Range.
  auto malformed = serve("GET", {{"Range", "bytes=x"}});
  EXPECT_EQ(malformed.status(), 416);
  EXPECT_EQ(malformed.header("Content-Range"), "");

  // The date equals the file's time, and equal counts as not modified.
  auto notModified = serve("GET", {{"If-Modified-Since", "Tue, 05 Mar 2024 14:03:07 GMT"}});
  EXPECT_EQ(notModified.status(), 304);
  EXPECT_EQ(notModified.header("Content-Type"), "");
  EXPECT_EQ(notModified.body, "");
  EXPECT_EQ(notModified.header("Last-Modified"), "Tue, 05 Mar 2024 14:03:07 GMT");

  // One second before the file's time, so the file has changed since and the condition fails.
  auto failed = serve("GET", {{"If-Unmodified-Since", "Tue, 05 Mar 2024 14:03:06 GMT"}});
  EXPECT_EQ(failed.status(), 412);
  EXPECT_EQ(failed.body, "");
}

TEST_F(FileServing, TypeFromTheTableOrFromSniffing) {
  EXPECT_EQ(servedType(file_, "notes.TXT"), "text/plain; charset=utf-8");
  // The file holds only digits, so this type can come only from the name; the case above shows
  // that the extension's letter case does not matter.
  EXPECT_EQ(servedType(file_, "photo.jpg"), "image/jpeg");
  std::ofstream(path_, std::ios::binary) << "\x89PNG\r\n\x1A\n....";
  ReadOnlyFile png;
  ASSERT_FALSE(png.open(path_));
  // Without an extension the name decides nothing, and the type has to come from the first bytes
  // of the rewritten file.
  EXPECT_EQ(servedType(png, "noextension"), "image/png");
}

}  // namespace
}  // namespace ravo::http
