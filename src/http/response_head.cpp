#include "http/response_head.hpp"

#include <algorithm>
#include <ostream>  // boost/core string_view needs it complete

#include <boost/beast/http/status.hpp>

#include "platform/local_time.hpp"
#include "util/text.hpp"

namespace ravo::http {
namespace {

// Framing is decided here, never by the handler.
bool framingField(std::string_view name) {
  return equalsIgnoringAsciiCase(name, "Content-Length") ||
         equalsIgnoringAsciiCase(name, "Transfer-Encoding") ||
         equalsIgnoringAsciiCase(name, "Connection");
}

}  // namespace

// One pass over the text: find_first_of would call memchr once per character.
bool safeFieldText(std::string_view text) {
  return std::ranges::none_of(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

std::string_view currentHttpDate() {
  // Formatted once a second per thread: anew for every response, it shows on small ones.
  thread_local std::time_t shownFor = -1;
  thread_local std::string shown;
  const std::time_t now = std::time(nullptr);
  if (now != shownFor) {
    shown = httpDate(now);
    shownFor = now;
  }
  return shown;
}

std::string httpDate(std::time_t when) {
  const std::tm utc = utcTime(when);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

std::string buildResponseHead(int status, const HeaderList& fields,
                              const ResponseHeadOptions& options) {
  namespace bhttp = boost::beast::http;
  std::string head;
  head.reserve(256);
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  head +=
      std::string_view(bhttp::obsolete_reason(bhttp::int_to_status(static_cast<unsigned>(status))));
  head += "\r\n";
  for (const auto& [name, value] : fields.fields()) {
    if (framingField(name) || !safeFieldText(name) || !safeFieldText(value)) continue;
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  if (!fields.has("Date")) {
    head += "Date: ";
    head += currentHttpDate();
    head += "\r\n";
  }
  if (options.contentLength) {
    head += "Content-Length: ";
    head += std::to_string(*options.contentLength);
    head += "\r\n";
  }
  if (options.chunked) head += "Transfer-Encoding: chunked\r\n";
  if (options.close) head += "Connection: close\r\n";
  head += "\r\n";
  return head;
}

}  // namespace ravo::http
