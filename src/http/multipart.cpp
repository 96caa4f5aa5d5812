#include "http/multipart.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "http/media_type.hpp"
#include "platform/error_text.hpp"
#include "util/text.hpp"

namespace ravo::http {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// Below this, a part's bytes are read through the buffer: a read per few bytes would cost more
// than the copy.
constexpr std::size_t kMinDirectRead = 64;

bool isLinearSpace(char c) {
  return c == ' ' || c == '\t';
}

std::string_view skipLinearSpace(std::string_view s) {
  while (!s.empty() && isLinearSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view withoutLineBreak(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool isHeaderNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u > 0x20 && u < 0x7F && c != ':';
}

// A part's header values end up in history items and in later response headers.
bool hasControlCharacter(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
  });
}

}  // namespace

FormBoundary formBoundary(std::string_view contentType) {
  const MediaType media = parseMediaType(contentType);
  if (!media.paramsValid ||
      (media.type != "multipart/form-data" && media.type != "multipart/mixed")) {
    return {"", "request Content-Type isn't multipart/form-data"};
  }
  auto it = media.params.find("boundary");
  if (it == media.params.end()) return {"", "no multipart boundary param in Content-Type"};
  return {it->second, ""};
}

MultipartReader::MultipartReader(Exchange& ex, std::string boundary)
    : ex_(ex),
      dashBoundary_("--" + boundary),
      nlDashBoundary_("\r\n--" + boundary),
      buffer_(kBufferSize + boundary.size() + 8) {
  if (boundary.empty()) error_ = "multipart: boundary is empty";
}

void MultipartReader::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  inPart_ = false;
}

asio::awaitable<bool> MultipartReader::fill() {
  if (bodyEnded_) co_return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) co_return false;
  BodyRead r = co_await ex_.readBody(std::span(buffer_.data() + end_, buffer_.size() - end_));
  if (r.error) {
    bodyEnded_ = true;
    readError_ = "multipart: " + errorText(r.error);
    co_return false;
  }
  if (r.size == 0) {
    bodyEnded_ = true;
    co_return false;
  }
  end_ += r.size;
  co_return true;
}

asio::awaitable<std::optional<MultipartReader::Line>> MultipartReader::readLine() {
  for (;;) {
    const std::string_view data = buffered();
    const auto lf = data.find('\n');
    if (lf != std::string_view::npos) {
      begin_ += lf + 1;
      co_return Line{data.substr(0, lf + 1), false};
    }
    if (data.size() >= kMaxHeaderBytes) {
      fail("multipart: line too long");
      co_return std::nullopt;
    }
    const bool more = co_await fill();
    if (!more) {
      // The body has ended or broke off (the buffer cannot be full below the line limit): the
      // rest is the last, unterminated line.
      const std::string_view rest = buffered();
      begin_ = end_;
      co_return Line{rest, true};
    }
  }
}

bool MultipartReader::isDelimiterLine(std::string_view line) {
  if (!line.starts_with(dashBoundary_)) return false;
  std::string_view rest = skipLinearSpace(line.substr(dashBoundary_.size()));
  // Some clients end lines with a bare line feed; the first boundary line tells.
  if (partsRead_ == 0 && rest == "\n") {
    nl_ = "\n";
    nlDashBoundary_.erase(0, 1);
  }
  return rest == nl_;
}

bool MultipartReader::isFinalLine(std::string_view line) const {
  if (!line.starts_with(dashBoundary_) || !line.substr(dashBoundary_.size()).starts_with("--"))
    return false;
  // The last line may lack its line feed: the body is complete all the same.
  std::string_view rest = skipLinearSpace(line.substr(dashBoundary_.size() + 2));
  return rest.empty() || rest == "\r" || rest == nl_;
}

asio::awaitable<NextPart> MultipartReader::nextPart() {
  auto failed = [this] { return NextPart{NextPart::Kind::error, {}, error_}; };
  if (!error_.empty()) co_return failed();
  if (finished_) co_return NextPart{};
  if (inPart_) {
    std::array<char, 16 * 1024> scratch;
    for (;;) {
      PartRead r = co_await readPart(scratch);
      if (!r.error.empty()) co_return failed();
      if (r.size == 0) break;
    }
  }
  bool expectNewPart = false;
  for (;;) {
    // The line is copied: reading the headers below moves the buffer.
    auto line = co_await readLine();
    if (!line) co_return failed();
    const std::string text(line->text);
    if (line->atEnd) {
      if (isFinalLine(text)) {
        finished_ = true;
        co_return NextPart{};
      }
      fail(readError_.empty() ? "multipart: body ended before the closing boundary" : readError_);
      co_return failed();
    }
    if (isDelimiterLine(text)) {
      ++partsRead_;
      NextPart next{NextPart::Kind::part, {}, {}};
      const bool headersRead = co_await readHeaders(next.info);
      if (!headersRead) co_return failed();
      inPart_ = true;
      partBytes_ = 0;
      co_return next;
    }
    if (isFinalLine(text)) {
      finished_ = true;
      co_return NextPart{};
    }
    if (expectNewPart) {
      fail("multipart: expected a boundary line after a part");
      co_return failed();
    }
    if (partsRead_ == 0) continue;  // preamble
    if (text == nl_) {
      expectNewPart = true;
      continue;
    }
    fail("multipart: unexpected text after a part");
    co_return failed();
  }
}

asio::awaitable<bool> MultipartReader::readHeaders(PartInfo& info) {
  std::size_t total = 0;
  std::string name;
  std::string value;
  auto flush = [&]() -> bool {
    if (name.empty()) return true;
    std::string_view v = trimOws(value);
    if (hasControlCharacter(v)) {
      fail("multipart: control character in a part header");
      return false;
    }
    info.headers.add(name, v);
    name.clear();
    value.clear();
    return true;
  };
  for (;;) {
    auto line = co_await readLine();
    if (!line) co_return false;
    if (line->atEnd) {
      fail(readError_.empty() ? "multipart: body ended inside part headers" : readError_);
      co_return false;
    }
    total += line->text.size();
    if (total > kMaxHeaderBytes) {
      fail("multipart: part headers too long");
      co_return false;
    }
    std::string_view text = withoutLineBreak(line->text);
    if (text.empty()) break;
    if (isLinearSpace(text.front())) {  // a folded continuation line
      if (name.empty()) {
        fail("multipart: malformed part header");
        co_return false;
      }
      value += ' ';
      value += trimOws(text);
      continue;
    }
    if (!flush()) co_return false;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::all_of(text.begin(), text.begin() + colon, isHeaderNameChar)) {
      fail("multipart: malformed part header");
      co_return false;
    }
    name = text.substr(0, colon);
    value = text.substr(colon + 1);
  }
  if (!flush()) co_return false;

  const MediaType disposition = parseMediaType(info.headers.value("Content-Disposition"));
  info.disposition = disposition.type;
  if (info.disposition == "form-data") {
    if (auto it = disposition.params.find("name"); it != disposition.params.end())
      info.formName = it->second;
  }
  if (auto it = disposition.params.find("filename"); it != disposition.params.end()) {
    info.fileName = lastPathElement(it->second);
  }
  info.contentType = info.headers.value("Content-Type");
  co_return true;
}

// +1: `data` begins with a delimiter; -1: it does not; 0: the bytes after it must tell. A body
// that ends right behind the boundary text leaves that open, and so the part broken.
int MultipartReader::matchAfterPrefix(std::string_view data, std::string_view prefix) const {
  if (data.size() == prefix.size()) return 0;
  const char c = data[prefix.size()];
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return +1;
  if (c == '-') {
    if (data.size() == prefix.size() + 1) return 0;
    if (data[prefix.size() + 1] == '-') return +1;
  }
  return -1;
}

MultipartReader::Scan MultipartReader::scanPart(std::string_view data, bool atPartStart) const {
  Scan scan;
  if (atPartStart && data.starts_with(dashBoundary_)) {
    // Lenient: a boundary right after the headers, without the line break before it.
    const int m = matchAfterPrefix(data, dashBoundary_);
    if (m < 0)
      scan.usable = dashBoundary_.size();
    else if (m > 0)
      scan.partEnds = true;
  } else if (atPartStart && std::string_view(dashBoundary_).starts_with(data)) {
    // Too short to tell.
  } else if (const auto at = data.find(nlDashBoundary_); at != std::string_view::npos) {
    const int m = matchAfterPrefix(data.substr(at), nlDashBoundary_);
    if (m < 0) {
      scan.usable = at + nlDashBoundary_.size();
    } else {
      scan.usable = at;
      scan.partEnds = m > 0 && at == 0;
    }
  } else {
    // Hold back a tail that could be the start of a delimiter.
    scan.usable = data.size();
    const std::size_t window = std::min(data.size(), nlDashBoundary_.size() - 1);
    for (std::size_t i = data.size() - window; i < data.size(); ++i) {
      if (data[i] == nlDashBoundary_[0] &&
          std::string_view(nlDashBoundary_).starts_with(data.substr(i))) {
        scan.usable = i;
        break;
      }
    }
  }
  return scan;
}

std::size_t MultipartReader::partBytesIn(std::string_view data) const {
  std::size_t usable = 0;
  while (usable < data.size()) {
    const Scan scan = scanPart(data.substr(usable), partBytes_ == 0 && usable == 0);
    if (scan.usable == 0) break;
    usable += scan.usable;
  }
  return usable;
}

asio::awaitable<std::optional<PartRead>> MultipartReader::readInto(std::span<char> out) {
  // The undecided tail goes first, then the body is read behind it. The tail stays in the buffer
  // until the read is done, so a cancelled read loses nothing. The read is cut to what the
  // buffer can take back should a delimiter come early.
  const std::size_t held = end_ - begin_;
  std::memcpy(out.data(), buffer_.data() + begin_, held);
  const std::size_t room = std::min(out.size(), buffer_.size()) - held;
  BodyRead r = co_await ex_.readBody(out.subspan(held, room));
  if (r.error || r.size == 0) {
    bodyEnded_ = true;
    if (r.error) readError_ = "multipart: " + errorText(r.error);
    co_return std::nullopt;
  }
  const std::string_view data(out.data(), held + r.size);
  const std::size_t usable = partBytesIn(data);
  // A delimiter, or what may start one, goes back to the buffer with all that follows it.
  std::memcpy(buffer_.data(), data.data() + usable, data.size() - usable);
  begin_ = 0;
  end_ = data.size() - usable;
  if (usable == 0) co_return std::nullopt;
  partBytes_ += usable;
  co_return PartRead{usable, {}};
}

asio::awaitable<PartRead> MultipartReader::readPart(std::span<char> out) {
  if (!error_.empty()) co_return PartRead{0, error_};
  if (!inPart_ || out.empty()) co_return PartRead{};
  bool triedAtEnd = false;
  for (;;) {
    const Scan scan = scanPart(buffered(), partBytes_ == 0);
    if (scan.usable > 0) {
      const std::size_t n = std::min(scan.usable, out.size());
      std::memcpy(out.data(), buffer_.data() + begin_, n);
      begin_ += n;
      partBytes_ += n;
      co_return PartRead{n, {}};
    }
    if (scan.partEnds) {
      inPart_ = false;
      co_return PartRead{};
    }
    // The buffer holds at most the start of a delimiter now. A large enough `out` takes the body
    // straight from the exchange, so most of a large part is never copied here.
    if (!bodyEnded_ && out.size() >= end_ - begin_ + kMinDirectRead) {
      std::optional<PartRead> direct = co_await readInto(out);
      if (direct) co_return *direct;
      continue;
    }
    const bool more = co_await fill();
    if (!more) {
      // Once the body has ended, a delimiter at its very end can be told apart: look again.
      if (readError_.empty() && !triedAtEnd) {
        triedAtEnd = true;
        continue;
      }
      fail(readError_.empty() ? "multipart: body ended inside a part" : readError_);
      co_return PartRead{0, error_};
    }
  }
}

}  // namespace ravo::http
