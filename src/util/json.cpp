#include "util/json.hpp"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>

#include "util/text.hpp"
#include "util/utf8_text.hpp"

namespace ravo {

namespace {

// The characters a document is never sent with: "<", ">", "&" (an HTML parser must not see a tag
// or an entity in it) and the line separators U+2028 and U+2029 (ends of line to JavaScript).
// They can only occur inside strings, so escaping them in the serialised text is the same as
// escaping them in every string.
bool needsEscaping(char c) {
  return c == '<' || c == '>' || c == '&' || c == '\xE2';
}

std::string escapeForPages(std::string_view plain) {
  std::string out;
  out.reserve(plain.size() + 16);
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

}  // namespace

std::string encodeJson(const boost::json::value& value) {
  // Written straight into the result, which mostly keeps room to spare (the reply's newline then
  // fits without another allocation); a document without the five characters is never copied.
  boost::json::serializer serializer;
  serializer.reset(&value);
  std::string out(256, '\0');
  std::size_t used = 0;
  while (!serializer.done()) {
    if (used == out.size()) out.resize(2 * out.size());
    used += serializer.read(out.data() + used, out.size() - used).size();
  }
  out.resize(used);
  if (std::ranges::none_of(out, needsEscaping)) return out;
  return escapeForPages(out);
}

namespace {

// The value of the four hex digits at `at`, or -1.
int hexQuad(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isHighSurrogate(int unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string repairJsonText(std::string_view original) {
  const std::string text = repairUtf8(original);
  if (text.find("\\u") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') inString = !inString;
    if (!inString || c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    // An escape: copied whole, so that an escaped quote or backslash is not read again.
    const int unit = text[i + 1] == 'u' ? hexQuad(text, i + 2) : -1;
    const bool pairs = isHighSurrogate(unit) && text.substr(i + 6, 2) == "\\u" &&
                       isLowSurrogate(hexQuad(text, i + 8));
    if (pairs) {
      out.append(text, i, 12);
      i += 11;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      out += "\\ufffd";
      i += 5;
    } else {
      out.append(text, i, 2);
      i += 1;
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

std::string stringMember(const boost::json::object& object, std::string_view name) {
  const auto* value = object.if_contains(name);
  return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

}  // namespace ravo
