/*
 * Turns a request body into one JSON value or an error text: the body is read up to a limit,
 * repaired, and parsed up to the end of its first value. Failures come back in the result, so
 * callers test `value`.
 */
#include "api/json_body.hpp"

#include <boost/json/object.hpp>
#include <boost/json/stream_parser.hpp>

#include "http/reply.hpp"
#include "platform/error_text.hpp"
#include "util/json.hpp"

namespace ravo::api {

JsonBody firstJsonValue(std::string_view body) {
  // A text from an old client or a script may carry Latin-1 bytes or a cut surrogate pair.
  const std::string repaired = repairJsonText(body);
  const std::string_view text = repaired;
  const auto start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {std::nullopt, "request body is empty"};
  boost::json::stream_parser parser;
  boost::system::error_code ec;
  // Parsing stops after the first complete value, so for "{} x" the rest is ignored.
  parser.write_some(text.data(), text.size(), ec);
  // A bare number such as 12 could still continue, so only finish() completes it; a cut-off "{"
  // fails there as incomplete.
  if (!ec && !parser.done()) parser.finish(ec);
  if (ec) {
    if (ec == boost::json::error::incomplete || ec == boost::json::error::extra_data) {
      return {std::nullopt, "JSON value cut off"};
    }
    return {std::nullopt, "malformed JSON: " + ec.message()};
  }
  return {parser.release(), {}};
}

boost::json::value okJson(bool ok) {
  boost::json::object o;
  o["ok"] = ok;
  return o;
}

Task<JsonBody> readJsonBody(Exchange& ex, std::size_t limit) {
  http::LimitedBody body = co_await http::readBodyUpTo(ex, limit);
  if (body.error)
    co_return JsonBody{std::nullopt, "reading the body failed: " + errorText(body.error)};
  co_return firstJsonValue(body.bytes);
}

}  // namespace ravo::api
