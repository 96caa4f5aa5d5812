// The small codecs of the engine: request targets, response heads, JSON escaping, the type table.
#include "http/request_target.hpp"

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <fstream>

#include "http/response_head.hpp"
#include "http/type_table.hpp"
#include "http/url.hpp"
#include "util/json.hpp"

namespace ravo::http {
namespace {

TEST(RequestTarget, SplitsAndDecodes) {
  // Only the path is decoded: "%2F" turns into a slash there, while "%41" stays raw in the query
  // for a later lookup to decode.
  auto origin = parseRequestTarget("/a%2Fb%20c?x=%41&y");
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->path, "/a/b c");
  EXPECT_EQ(origin->rawQuery, "x=%41&y");
  auto absolute = parseRequestTarget("http://host:1/p?q");
  ASSERT_TRUE(absolute);
  EXPECT_EQ(absolute->path, "/p");
  EXPECT_EQ(absolute->rawQuery, "q");
  // Refused are a target without a leading slash or scheme, an escape with non-hex digits, an
  // escape cut short, and the asterisk form.
  for (auto bad : {"relative", "/%zz", "/%4", "*"}) EXPECT_FALSE(parseRequestTarget(bad)) << bad;
}

TEST(Query, FirstValueWinsAndPlusIsABlank) {
  EXPECT_EQ(queryValue("k=a+b&k=c", "k"), "a b");
  EXPECT_EQ(queryValue("v=1&wait=1", "wait"), "1");
  // A key with an empty value is found and yields "", which differs from the no-value result for
  // an absent key or a broken escape.
  EXPECT_EQ(queryValue("k=", "k"), "");
  EXPECT_FALSE(queryValue("kk=1", "k"));
  EXPECT_FALSE(queryValue("k=%zz", "k"));
  EXPECT_EQ(cookieValue({"a=1; k=secret", "k=later"}, "k"), "secret");
  EXPECT_EQ(cookieValue({"k=\"quoted\""}, "k"), "quoted");
  EXPECT_FALSE(cookieValue({"kk=1"}, "k"));
}

TEST(ResponseHead, FramesTheResponseAndDropsFieldsThatWouldSplitIt) {
  HeaderList fields;
  fields.set("Content-Type", "text/plain");
  // The line break would start a second header line, so the whole field is left out rather than
  // cut at the break.
  fields.set("X-Evil", "a\r\nSet-Cookie: x=1");
  // The length in the options replaces this one, so 5 is sent and 999 never appears.
  fields.set("Content-Length", "999");
  fields.set("Date", "fixed");
  ResponseHeadOptions options;
  options.contentLength = 5;
  options.close = true;
  EXPECT_EQ(
      buildResponseHead(404, fields, options),
      "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nDate: fixed\r\nContent-Length: 5\r\n"
      "Connection: close\r\n\r\n");
  EXPECT_EQ(httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
}

TEST(Json, EscapesMarkupAndLineSeparators) {
  boost::json::object o;
  o["t"] = "<b>&</b>\u2028\u2029é";
  EXPECT_EQ(encodeJson(o), "{\"t\":\"\\u003cb\\u003e\\u0026\\u003c/b\\u003e\\u2028\\u2029é\"}");
}

// The encoding grows its buffer as it goes: documents that end just before, on and after a
// growth step, and one many steps long, come out whole, escaped or not.
TEST(Json, LongDocumentsComeOutWhole) {
  // With the 8 bytes around the text, 247, 248 and 249 give documents of 255, 256 and 257 bytes,
  // and 504 and 505 give 512 and 513.
  for (const std::size_t length : {240, 247, 248, 249, 504, 505, 5000}) {
    boost::json::object o;
    o["t"] = std::string(length, 'x');  // the document is length + 8 bytes
    // Plain letters need no escaping, so the library's own serializer serves as the reference
    // here.
    EXPECT_EQ(encodeJson(o), boost::json::serialize(o)) << length;
    o["u"] = "<";
    EXPECT_EQ(encodeJson(o), "{\"t\":\"" + std::string(length, 'x') + "\",\"u\":\"\\u003c\"}")
        << length;
  }
}

TEST(TypeTable, OwnEntriesWinAndLookupsIgnoreCase) {
  const auto registry = std::filesystem::temp_directory_path() / "ravo-type-table-test.types";
  {
    // The inner block closes the stream, which flushes the entries to disk before the table is
    // loaded from the file.
    std::ofstream out(registry);
    out << "# comment\nimage/jpeg jpeg jpg jpe\ntext/plain txt text asc\nimage/png png\n"
           "application/x-thing thing\n";
  }
  initTypeTable(registry);
  EXPECT_EQ(typeByExtension(".JPG"), "image/jpeg");
  // The file lists text/plain without a charset, and ".m4v" not at all, so both results show the
  // built-in entries at work.
  EXPECT_EQ(typeByExtension(".txt"), "text/plain; charset=utf-8");
  EXPECT_EQ(typeByExtension(".text"), "text/plain; charset=utf-8");
  EXPECT_EQ(typeByExtension(".thing"), "application/x-thing");
  EXPECT_EQ(typeByExtension(".nothing"), "");
  EXPECT_EQ(typeByExtension(".m4v"), "video/x-m4v");
  // Extensions come back sorted, not in the file's order of jpeg, jpg, jpe.
  EXPECT_EQ(extensionsByType("image/jpeg"), (std::vector<std::string>{".jpe", ".jpeg", ".jpg"}));
  EXPECT_EQ(extensionsByType("text/plain; charset=utf-8"),
            (std::vector<std::string>{".asc", ".text", ".txt"}));
  EXPECT_EQ(extensionOf("a.b/c"), "");
  EXPECT_EQ(extensionOf("dir\\x.PNG"), ".PNG");
  std::filesystem::remove(registry);
  // The table is shared by the whole process, so it is loaded again to keep the temporary entries
  // from later tests.
  initTypeTable("/etc/mime.types");
}

}  // namespace
}  // namespace ravo::http
