/*
 * Runs MultipartReader over in-memory bodies and checks that the parts don't depend on how the
 * bytes arrive or how large the read buffer is. A body is cut into chunks, handed to a fake
 * exchange and drained by a coroutine that alternates nextPart with readPart calls, collecting
 * data and errors in a Parsed. Most multipart cases go through that helper and compare the result
 * with a fixed table of parts; the skipping test drives the reader itself, since the helper reads
 * each part to its end.
 */
#include "http/multipart.hpp"

#include <gtest/gtest.h>

#include "support/fake_exchange.hpp"

namespace ravo::http {
namespace {

// Result of draining one body. A part whose read failed is still stored, with the data that came
// before the error, so check its error before taking the data as complete.
struct Parsed {
  struct Part {
    PartInfo info;
    std::string data;
    std::string error;  // the body read of this part failed
  };
  std::vector<Part> parts;
  std::string error;  // nextPart failed
};

// Splits body into pieces of size bytes, the last one shorter if need be: 10 bytes at size 4 give
// 4, 4 and 2. An empty body gives no chunks. Size must be above zero or the loop doesn't advance.
std::vector<std::string> chunked(std::string_view body, std::size_t size) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < body.size(); i += size) out.emplace_back(body.substr(i, size));
  return out;
}

// Each string in chunks is one delivery from the exchange, and bodyError is how the body finishes
// after them. The coroutine writes to out by reference, so out is complete only once run has
// returned.
Parsed parseChunks(std::vector<std::string> chunks, std::string boundary, std::size_t readSize,
                   error_code bodyError = {}) {
  test::FakeExchange ex(test::makeRequest("POST", "/api/upload"), std::move(chunks), bodyError);
  Parsed out;
  ex.run([&](test::FakeExchange& e) -> asio::awaitable<void> {
    MultipartReader reader(e, boundary);
    std::vector<char> buf(readSize);
    for (;;) {
      NextPart next = co_await reader.nextPart();
      if (next.kind == NextPart::Kind::end) break;
      if (next.kind == NextPart::Kind::error) {
        out.error = next.error;
        break;
      }
      Parsed::Part part{next.info, {}, {}};
      for (;;) {
        PartRead r = co_await reader.readPart(buf);
        if (!r.error.empty()) {
          part.error = r.error;
          break;
        }
        // Size zero without an error marks the end of the part, so the error has to be tested
        // first. A readSize of zero would make the two impossible to tell apart.
        if (r.size == 0) break;
        EXPECT_LE(r.size, buf.size());
        part.data.append(buf.data(), r.size);
      }
      out.parts.push_back(std::move(part));
    }
  });
  return out;
}

// With the default chunk size, a body of up to 1 MiB arrives in one piece.
Parsed parse(std::string_view body, std::string boundary, std::size_t chunkSize = 1 << 20,
             std::size_t readSize = 4096, error_code bodyError = {}) {
  return parseChunks(chunked(body, chunkSize), std::move(boundary), readSize, bodyError);
}

// The boundary's own four dashes follow the two of the delimiter, so a real delimiter line starts
// with six. Data that ends in dashes therefore resembles one for several bytes.
const std::string kBoundary = "----WebKitFormBoundaryx7Yz";

// Part bodies chosen to look like delimiters without being one.
const std::vector<std::pair<std::string, std::string>> kParts = {
    {"Content-Disposition: form-data; name=\"t\"\r\n",
     "hello\r\n--" + kBoundary + "X not a boundary\r\n--"},
    {"Content-Disposition: form-data; name=\"f\"; filename=\"dir/a.bin\"\r\nContent-Type: "
     "image/png\r\n",
     std::string("\r\n\r\n\0\r\n-\r\n--", 12) + "--" + kBoundary.substr(0, 10)},
    {"Content-Disposition: form-data; name=\"empty\"\r\n", ""},
    {"Content-Disposition: form-data; name=\"f\"; filename=\"b.txt\"\r\n",
     std::string(3000, 'z') + "\r"},
};

// The line break after data belongs to the next delimiter, not to the part. The last part ends in
// a lone carriage return, so its data is followed by CR CR LF and only the first CR may be kept.
std::string buildBody() {
  std::string body = "preamble line\r\n";
  for (const auto& [head, data] : kParts)
    body += "--" + kBoundary + "\r\n" + head + "\r\n" + data + "\r\n";
  body += "--" + kBoundary + "--\r\nepilogue";
  return body;
}

void expectOriginalParts(const Parsed& p) {
  // Stops before the loop indexes parts that aren't there.
  ASSERT_EQ(p.parts.size(), kParts.size());
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    EXPECT_EQ(p.parts[i].data, kParts[i].second) << "part " << i;
    EXPECT_EQ(p.parts[i].error, "");
  }
}

TEST(Multipart, EveryChunkAndReadSizeGivesTheSameParts) {
  const std::string body = buildBody();
  // Steps by one up to 80, well past the 28 bytes of `--` plus the boundary, so chunk edges fall
  // at many offsets within a delimiter. Larger sizes go up by 97 to keep the run short, ending
  // near a single chunk.
  for (std::size_t chunk = 1; chunk <= body.size() + 1; chunk += (chunk < 80 ? 1 : 97)) {
    for (std::size_t readSize : {1, 3, 7, 4096}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << " read " << readSize);
      const Parsed p = parse(body, kBoundary, chunk, readSize);
      EXPECT_EQ(p.error, "");
      expectOriginalParts(p);
      // The ASSERT in the helper leaves only the helper. Testing the count again here ends the
      // test at the first miscount instead of repeating it for the remaining sizes.
      if (p.parts.size() != kParts.size()) return;
    }
  }
  const Parsed p = parse(body, kBoundary);
  EXPECT_EQ(p.parts[0].info.formName, "t");
  EXPECT_EQ(p.parts[0].info.fileName, "");
  EXPECT_EQ(p.parts[1].info.fileName, "a.bin");
  EXPECT_EQ(p.parts[1].info.contentType, "image/png");
  EXPECT_EQ(p.parts[1].info.disposition, "form-data");
}

// A large buffer takes the body straight from the exchange and keeps back only what may start a
// delimiter; a small one reads through the reader's buffer. Whichever byte of a delimiter (or of
// a look-alike) a read ends on, the parts are the same.
TEST(Multipart, EveryCutThroughADelimiterGivesTheSameParts) {
  const std::string body = buildBody();
  std::vector<std::size_t> delimiters;
  for (auto at = body.find("\r\n--"); at != std::string::npos; at = body.find("\r\n--", at + 1))
    delimiters.push_back(at);
  for (std::size_t at : delimiters) {
    // A delimiter with its leading line break is 4 + 26 = 30 bytes. Going on to offset 32 also
    // covers cuts inside the line break or closing dashes after it.
    for (std::size_t cut = at; cut <= at + kBoundary.size() + 6 && cut < body.size(); ++cut) {
      for (std::size_t readSize : {70, 4096, 1 << 20}) {
        SCOPED_TRACE(testing::Message() << "cut " << cut << " read " << readSize);
        const Parsed p = parseChunks({body.substr(0, cut), body.substr(cut)}, kBoundary, readSize);
        EXPECT_EQ(p.error, "");
        expectOriginalParts(p);
      }
    }
  }
}

// A body cut anywhere gives the parts before the cut intact, a prefix of the part it falls in,
// and an error, unless the cut lies after the closing delimiter.
TEST(Multipart, CutAtEveryByteLosesAndInventsNothing) {
  const std::string body = buildBody();
  // Offset just past the final two dashes: `--`, the boundary and `--` add up to its size plus 4.
  // The line break and epilogue after that aren't needed for success.
  const std::size_t closed = body.find("--" + kBoundary + "--") + kBoundary.size() + 4;
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    for (error_code bodyError :
         {error_code{}, make_error_code(boost::system::errc::connection_reset)}) {
      SCOPED_TRACE(testing::Message() << "cut " << cut << " error " << bodyError.message());
      const Parsed p = parse(std::string_view(body).substr(0, cut), kBoundary, 5, 3, bodyError);
      ASSERT_LE(p.parts.size(), kParts.size());
      const bool failed = !p.error.empty() || (!p.parts.empty() && !p.parts.back().error.empty());
      // A body cut exactly at closed must pass, and one byte less must fail. This holds for both
      // values of bodyError, so a reset after the closing delimiter goes unreported.
      EXPECT_EQ(failed, cut < closed);
      for (std::size_t i = 0; i < p.parts.size(); ++i) {
        const std::string& want = kParts[i].second;
        if (p.parts[i].error.empty()) {
          // A part that reports no error must be complete, even if the body as a whole failed.
          EXPECT_EQ(p.parts[i].data, want) << "part " << i;
        } else {
          EXPECT_EQ(i, p.parts.size() - 1);
          EXPECT_TRUE(want.starts_with(p.parts[i].data)) << "part " << i;
          if (bodyError) {
            EXPECT_NE(p.parts[i].error.find("reset"), std::string::npos) << p.parts[i].error;
          }
        }
      }
      if (!failed) expectOriginalParts(p);
    }
  }
}

TEST(Multipart, BrokenBodiesFailWithAClearMessage) {
  const std::string b = "--" + kBoundary;
  struct Case {
    std::string body;
    std::string error;
  };
  // In the control character row the literal is split after `\x01` because a hex escape would
  // otherwise take in the `b`. In the last row the body stops right after the boundary text, which
  // doesn't yet count as a delimiter, so the part is still open.
  const Case cases[] = {
      {"", "multipart: body ended before the closing boundary"},
      {b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n",
       "multipart: body ended inside part headers"},
      {b + "\r\nContent-Type: text/plain\r\nX-Evil: a\x01" + "b\r\n\r\nx\r\n" + b + "--",
       "multipart: control character in a part header"},
      {b + "\r\nContent-Type: text/plain\rInjected: 1\r\n\r\nx\r\n" + b + "--",
       "multipart: control character in a part header"},
      {b + "\r\nno colon here\r\n\r\nx\r\n" + b + "--", "multipart: malformed part header"},
      {b + "\r\nX: " + std::string(300000, 'a') + "\r\n\r\n", "multipart: line too long"},
      {b + "\r\n" +
           [] {
             std::string h;
             // Makes 2000 lines of 42 bytes, 84,000 in all. Each line is short, so this reaches
             // the limit on the whole header block, not the line limit that the 300,000 byte row
             // hits.
             for (int i = 0; i < 2000; ++i) h += "X-Filler: " + std::string(30, 'a') + "\r\n";
             return h;
           }() +
           "\r\nx\r\n" + b + "--",
       "multipart: part headers too long"},
      {b + "\r\n\r\n" + b + "  junk\r\n", "multipart: unexpected text after a part"},
      {b + "\r\n\r\nx\r\n" + b + "\tjunk\r\n", "multipart: expected a boundary line after a part"},
      {b + "\r\n\r\nx\r\n" + b, "multipart: body ended inside a part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 120));
    const Parsed p = parse(c.body, kBoundary);
    // An error from nextPart wins over one from reading the last part.
    const std::string got =
        !p.error.empty() ? p.error : (p.parts.empty() ? "" : p.parts.back().error);
    EXPECT_EQ(got, c.error);
  }
  EXPECT_EQ(parse("--x--", "").error, "multipart: boundary is empty");
}

TEST(Multipart, LenientForms) {
  // Bare line feeds, transport padding after boundaries, no closing line break, folded headers.
  const std::string lf =
      "--B  \nContent-Disposition: form-data;\n name=\"t\"\n\nline1\nline2\n--B--";
  Parsed p = parse(lf, "B");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.parts.size(), 1u);
  // The line feed before `--B--` is part of the delimiter, while the one between the two lines is
  // data.
  EXPECT_EQ(p.parts[0].data, "line1\nline2");
  EXPECT_EQ(p.parts[0].info.formName, "t");

  // An empty part whose headers are followed directly by the boundary.
  p = parse("--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n--B--\r\n", "B");
  ASSERT_EQ(p.error, "");
  ASSERT_EQ(p.parts.size(), 1u);
  EXPECT_EQ(p.parts[0].data, "");

  // Only the closing delimiter: no parts, no error.
  p = parse("--B--", "B");
  EXPECT_EQ(p.error, "");
  EXPECT_TRUE(p.parts.empty());
}

TEST(Multipart, SkipsUnreadPartsAndStreamsLargeOnes) {
  // The extra 17 bytes keep the size off a multiple of the 65536 byte chunks, so the delimiter
  // after this part starts inside a later chunk.
  const std::string big(3 * 1024 * 1024 + 17, 'q');
  const std::string body =
      "--B\r\n\r\n" + big +
      "\r\n--B\r\nContent-Disposition: form-data; name=\"z\"\r\n\r\nZ\r\n--B--";
  test::FakeExchange ex(test::makeRequest("POST", "/"), chunked(body, 65536));
  ex.run([&](test::FakeExchange& e) -> asio::awaitable<void> {
    MultipartReader reader(e, "B");
    NextPart first = co_await reader.nextPart();
    EXPECT_EQ(first.kind, NextPart::Kind::part);
    NextPart second = co_await reader.nextPart();  // skips the big part unread
    EXPECT_EQ(second.kind, NextPart::Kind::part);
    EXPECT_EQ(second.info.formName, "z");
    std::array<char, 8> buf;
    PartRead r = co_await reader.readPart(buf);
    EXPECT_EQ(std::string(buf.data(), r.size), "Z");
    // Only one read was made of the second part, without waiting for the size of zero, so nextPart
    // has to get past its end by itself.
    NextPart last = co_await reader.nextPart();
    EXPECT_EQ(last.kind, NextPart::Kind::end);
  });
}

TEST(Multipart, FormBoundary) {
  EXPECT_EQ(formBoundary("multipart/form-data; boundary=x").boundary, "x");
  EXPECT_EQ(formBoundary("multipart/mixed; boundary=\"y z\"").boundary, "y z");
  EXPECT_EQ(formBoundary("").error, "request Content-Type isn't multipart/form-data");
  EXPECT_EQ(formBoundary("multipart/related; boundary=x").error,
            "request Content-Type isn't multipart/form-data");
  // A parameter without a value makes the whole header invalid, hence the content type message and
  // not the one about a missing boundary.
  EXPECT_EQ(formBoundary("multipart/form-data; boundary").error,
            "request Content-Type isn't multipart/form-data");
  EXPECT_EQ(formBoundary("multipart/form-data").error,
            "no multipart boundary param in Content-Type");
  // A boundary that is present but empty is no error here; MultipartReader refuses it later with
  // `multipart: boundary is empty`.
  const FormBoundary empty = formBoundary("multipart/form-data; boundary=\"\"");
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.boundary, "");
}

}  // namespace
}  // namespace ravo::http
