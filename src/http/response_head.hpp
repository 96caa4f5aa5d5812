#pragma once
// The status line and fields of an HTTP/1.1 response.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "http/header_list.hpp"

namespace ravo::http {

struct ResponseHeadOptions {
  std::optional<std::uint64_t> contentLength;
  bool chunked = false;
  bool close = false;
};

// "HTTP/1.1 <status> <reason>", the handler's fields (those holding CR, LF or NUL are dropped:
// they would split the head), "Date" unless set, then the framing fields and the blank line.
std::string buildResponseHead(int status, const HeaderList& fields,
                              const ResponseHeadOptions& options);

// Whether a field's name or value may stand in a head: no CR, LF or NUL, which would split it.
bool safeFieldText(std::string_view text);

// An IMF-fixdate such as "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::time_t when);
// The current time as httpDate; valid until the calling thread's next call.
std::string_view currentHttpDate();

}  // namespace ravo::http
