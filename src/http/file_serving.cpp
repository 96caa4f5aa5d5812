/*
 * Turns an open file and its status into a complete reply. serveFile settles the preconditions
 * first, then the range, and only then writes a head, since the status and length cannot change
 * afterwards. Several ranges go to sendRanges, while one range or the whole file is sent by
 * serveFile itself. After a failed write both return without calling finish().
 */
#include "http/file_serving.hpp"

#include <array>

#include "http/byte_ranges.hpp"
#include "http/preconditions.hpp"
#include "http/reply.hpp"
#include "http/sniff.hpp"
#include "http/type_table.hpp"
#include "util/token.hpp"

namespace ravo::http {
namespace {

// The last position is inclusive: start 200 and length 300 of 1000 bytes give "bytes
// 200-499/1000". The length must be at least 1, or the subtraction goes wrong.
std::string contentRange(const ByteRange& r, std::uint64_t size) {
  return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) + "/" +
         std::to_string(size);
}

asio::awaitable<void> replyRangeError(Exchange& ex, std::string_view message) {
  ex.responseHeaders().remove("Cache-Control");
  ex.responseHeaders().remove("Last-Modified");
  co_await replyError(ex, 416, message);
}

// The part heads are built before anything is sent, because writeHead needs the exact length of
// the whole multipart body.
asio::awaitable<void> sendRanges(Exchange& ex, const ReadOnlyFile& file, std::uint64_t size,
                                 const std::vector<ByteRange>& ranges, std::string_view type) {
  const std::string boundary = randToken(30);
  std::vector<std::string> partHeads;
  std::uint64_t length = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    // The line break before a later boundary ends the previous part's bytes; the first part has
    // none before it.
    std::string head = i == 0 ? "" : "\r\n";
    head += "--" + boundary + "\r\nContent-Type: " + std::string(type) +
            "\r\nContent-Range: " + contentRange(ranges[i], size) + "\r\n\r\n";
    length += head.size() + ranges[i].length;
    partHeads.push_back(std::move(head));
  }
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  // Ranges of 100 and 50 bytes give 150, plus both part heads, plus the boundary's length and 8
  // for the tail.
  length += tail.size();

  auto& h = ex.responseHeaders();
  h.set("Content-Type", "multipart/byteranges; boundary=" + boundary);
  h.set("Accept-Ranges", "bytes");
  // (each result is awaited into a variable: g++ 12 miscompiles co_await inside conditions)
  error_code ec = co_await ex.writeHead(206, length);
  if (ec) co_return;
  if (ex.request().method != "HEAD") {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      ec = co_await ex.writeBody(partHeads[i]);
      if (ec) co_return;
      ec = co_await ex.writeFile(file, ranges[i].start, ranges[i].length);
      if (ec) co_return;
    }
    ec = co_await ex.writeBody(tail);
    if (ec) co_return;
  }
  co_await ex.finish();
}

}  // namespace

// The file is read only when the extension gives no type. One read may return less than asked, so
// reading goes on until the buffer is full or the file ends; only the bytes read are sniffed.
std::string servedType(const ReadOnlyFile& file, std::string_view name) {
  std::string type = typeByExtension(extensionOf(name));
  if (!type.empty()) return type;
  std::array<char, kSniffLength> head;
  std::size_t got = 0;
  // A read error sniffs what was read; sending the file then reports it.
  for (std::error_code ec; got < head.size();) {
    const std::size_t n = file.readAt(got, std::span(head.data() + got, head.size() - got), ec);
    if (ec || n == 0) break;
    got += n;
  }
  return sniffContentType(std::string_view(head.data(), got));
}

// The arguments are references and a view used across suspensions, so the caller keeps them alive
// until the reply is done.
asio::awaitable<void> serveFile(Exchange& ex, const ReadOnlyFile& file, const FileStatus& status,
                                std::string_view type) {
  auto& h = ex.responseHeaders();
  const Request& req = ex.request();
  // A zero time (or the epoch) is no validator.
  const std::optional<std::int64_t> modified =
      status.modifiedUnixSeconds != 0 ? std::optional(status.modifiedUnixSeconds) : std::nullopt;
  if (modified) h.set("Last-Modified", formatHttpDate(*modified));

  const PreconditionResult pre = evaluatePreconditions(req.method, req.headers, modified);
  if (pre.outcome == Precondition::failed) {
    h.remove("Content-Length");
    const error_code ec = co_await ex.writeHead(412, 0);
    if (!ec) co_await ex.finish();
    co_return;
  }
  if (pre.outcome == Precondition::notModified) {
    h.remove("Content-Type");
    h.remove("Content-Length");
    // No length is passed, so that the head does not announce an empty file.
    const error_code ec = co_await ex.writeHead(304, std::nullopt);
    if (!ec) co_await ex.finish();
    co_return;
  }

  if (!h.has("Content-Type")) h.set("Content-Type", type);
  // A copy, since sendRanges replaces the field with the multipart type and needs this one for its
  // parts.
  const std::string ctype(h.value("Content-Type"));
  const std::uint64_t size = status.size;
  const RangeRequest range = parseRange(pre.rangeApplies ? req.headers.value("Range") : "", size);
  if (range.kind == RangeRequest::Kind::malformed) {
    co_await replyRangeError(ex, "invalid Range header");
    co_return;
  }
  if (range.kind == RangeRequest::Kind::unsatisfiable) {
    h.set("Content-Range", "bytes */" + std::to_string(size));
    co_await replyRangeError(ex, "requested range not satisfiable");
    co_return;
  }
  if (range.kind == RangeRequest::Kind::ranges && range.ranges.size() > 1) {
    co_await sendRanges(ex, file, size, range.ranges, ctype);
    co_return;
  }

  ByteRange send{0, size};
  int code = 200;
  if (range.kind == RangeRequest::Kind::ranges) {
    send = range.ranges.front();
    code = 206;
    h.set("Content-Range", contentRange(send, size));
  }
  h.set("Accept-Ranges", "bytes");
  // The length passed to writeHead counts, not one set earlier for the whole file.
  h.remove("Content-Length");
  error_code ec = co_await ex.writeHead(code, send.length);
  if (ec) co_return;
  // An empty file gets a 200 with length 0 and no writeFile call.
  if (req.method != "HEAD" && send.length > 0) {
    ec = co_await ex.writeFile(file, send.start, send.length);
    if (ec) co_return;
  }
  co_await ex.finish();
}

}  // namespace ravo::http
