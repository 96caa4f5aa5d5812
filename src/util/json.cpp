#include "util/json.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "util/text.hpp"

namespace ravo {

std::string encodeJson(const boost::json::value& value) {
  // The five characters can only occur inside strings, so escaping them in the serialised
  // text is the same as escaping them in every string.
  const std::string plain = boost::json::serialize(value);
  std::string out;
  out.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < plain.size() && plain[i + 1] == '\x80' &&
               (plain[i + 2] == '\xA8' || plain[i + 2] == '\xA9')) {
      out += plain[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<boost::json::value> parseJson(std::string_view text) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(text, ec);
  if (ec) return std::nullopt;
  return value;
}

const boost::json::value* findMemberIgnoringCase(const boost::json::object& object,
                                                 std::string_view key) {
  if (auto it = object.find(key); it != object.end()) return &it->value();
  for (const auto& member : object) {
    if (equalsIgnoringAsciiCase(member.key(), key)) return &member.value();
  }
  return nullptr;
}

}  // namespace ravo
