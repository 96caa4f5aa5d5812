#pragma once
// A streaming reader of multipart bodies (multipart/form-data and its relatives). Parts come one
// after another and their bodies in chunks, pulled from the request body only as the caller asks,
// so a part of any size passes through a buffer of fixed size.
#include <string>
#include <vector>

#include "http/exchange.hpp"

namespace ravo::http {

// The boundary of an upload body: the "Content-Type" must be multipart/form-data or
// multipart/mixed with a "boundary" parameter. `error` holds the reply text when it is not.
struct FormBoundary {
  std::string boundary;
  std::string error;
};
FormBoundary formBoundary(std::string_view contentType);

struct PartInfo {
  HeaderList headers;
  std::string disposition;  // lower-case disposition type; "" when absent or malformed
  std::string formName;     // the "name" parameter of a "form-data" disposition
  std::string fileName;     // last path element of the "filename" parameter; "" when none
  std::string contentType;  // the part's own "Content-Type", as sent
};

struct NextPart {
  enum class Kind { part, end, error } kind = Kind::end;
  PartInfo info;      // for `part`
  std::string error;  // for `error`
};

struct PartRead {
  std::size_t size = 0;  // 0 without error: the part has ended
  std::string error;     // the body broke off or is malformed; sticky for the whole reader
};

class MultipartReader {
 public:
  // Longest part header block and longest line outside part bodies.
  static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

  MultipartReader(Exchange& ex, std::string boundary);

  // The next part, the regular end of the body, or the reason there is none. The unread rest of
  // the current part is skipped first.
  asio::awaitable<NextPart> nextPart();

  // Bytes of the current part's body into `out`.
  asio::awaitable<PartRead> readPart(std::span<char> out);

 private:
  struct Line {
    std::string_view text;  // with its line break, if any
    bool atEnd = false;     // the body ended before a line break
  };

  // Reads more of the body behind what is buffered; false at its end or on an error.
  asio::awaitable<bool> fill();
  asio::awaitable<std::optional<Line>> readLine();
  asio::awaitable<bool> readHeaders(PartInfo& info);
  int matchAfterPrefix(std::string_view data, std::string_view prefix) const;
  // How `data`, the next bytes of the current part, begins: with `usable` bytes that surely
  // belong to the part, with the delimiter that ends it, or (neither) with what only more bytes
  // can tell.
  struct Scan {
    std::size_t usable = 0;
    bool partEnds = false;
  };
  Scan scanPart(std::string_view data, bool atPartStart) const;
  // The bytes at the start of `data` that surely belong to the current part.
  std::size_t partBytesIn(std::string_view data) const;
  // Reads the body into `out` behind the buffered bytes and keeps the part's bytes there;
  // nullopt when the body has ended or `out` holds no part byte yet.
  asio::awaitable<std::optional<PartRead>> readInto(std::span<char> out);
  bool isDelimiterLine(std::string_view line);
  bool isFinalLine(std::string_view line) const;
  std::string_view buffered() const { return {buffer_.data() + begin_, end_ - begin_}; }
  void fail(std::string message);

  Exchange& ex_;
  std::string dashBoundary_;    // "--" boundary
  std::string nlDashBoundary_;  // line break, "--", boundary: where a part's body ends
  std::string nl_ = "\r\n";     // becomes "\n" when the first boundary line ends so
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool bodyEnded_ = false;
  std::string readError_;  // the body read failed: reported once the buffered bytes are used
  std::string error_;      // sticky
  bool inPart_ = false;
  bool finished_ = false;
  std::uint64_t partBytes_ = 0;
  int partsRead_ = 0;
};

}  // namespace ravo::http
