/*
 * Parses header values by eating them from the front: the consume functions take a view by
 * reference and advance it past what they read. parseMediaType first gathers the raw parameters in
 * order, then fills the map in two passes, plain names before RFC 2231 ones, so that decoded
 * values overwrite plain ones. lastPathElement stands apart and cuts a file name down to its last
 * component.
 */
#include "http/media_type.hpp"

#include <vector>

#include "http/url.hpp"
#include "util/text.hpp"

namespace ravo::http {
namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  s = trimLeft(s);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// This set ends a token and also decides what a backslash may escape in quotes. It lacks ', * and
// %, so filename*=UTF-8''a%20b reads as one name token and one value token.
bool isTokenSpecial(char c) {
  return std::string_view("()<>@,;:\\\"/[]?= ").find(c) != std::string_view::npos;
}

// Token characters, plus bytes above 0x7F: browsers put raw UTF-8 into unquoted file names.
bool isTokenChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u > 0x20 && u != 0x7F && !isTokenSpecial(c));
}

std::string_view consumeToken(std::string_view& s) {
  std::size_t n = 0;
  while (n < s.size() && isTokenChar(s[n])) ++n;
  std::string_view token = s.substr(0, n);
  s.remove_prefix(n);
  return token;
}

// A token or a quoted string. A backslash escapes only a special character: old browsers send
// Windows paths in quotes without escaping their backslashes.
std::optional<std::string> consumeValue(std::string_view& s) {
  if (s.empty()) return std::nullopt;
  if (s.front() != '"') {
    std::string_view token = consumeToken(s);
    if (token.empty()) return std::nullopt;
    return std::string(token);
  }
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    // In "C:\dir" the d is not special, so the backslash stays; \" gives a bare quote, and the ++i
    // keeps that quote from ending the string.
    if (c == '\\' && i + 1 < s.size() && isTokenSpecial(s[i + 1])) {
      out += s[++i];
      continue;
    }
    if (c == '\r' || c == '\n') return std::nullopt;
    out += c;
  }
  return std::nullopt;  // no closing quote
}

// The view is a copy, so consuming it leaves the caller's text whole. Both form-data and
// text/plain pass; text/ and a/b/c do not.
bool validTypePart(std::string_view s) {
  if (consumeToken(s).empty()) return false;
  if (s.empty()) return true;
  if (s.front() != '/') return false;
  s.remove_prefix(1);
  return !consumeToken(s).empty() && s.empty();
}

// charset'language'percent-encoded
std::optional<std::string> decodeExtendedValue(std::string_view v) {
  const auto q1 = v.find('\'');
  if (q1 == std::string_view::npos) return std::nullopt;
  const auto q2 = v.find('\'', q1 + 1);
  if (q2 == std::string_view::npos) return std::nullopt;
  const std::string charset = asciiLowercase(v.substr(0, q1));
  if (charset != "utf-8" && charset != "us-ascii") return std::nullopt;
  return percentDecode(v.substr(q2 + 1), false);
}

struct RawParam {
  std::string name;
  std::string value;
};

// Joins the RFC 2231 pieces of `base`: name* alone, or name*0, name*1*, ... in order.
std::optional<std::string> stitch(const std::vector<RawParam>& raw, const std::string& base) {
  auto find = [&](const std::string& name) -> const std::string* {
    for (const auto& p : raw)
      if (p.name == name) return &p.value;
    return nullptr;
  };
  if (const std::string* single = find(base + "*")) return decodeExtendedValue(*single);
  std::string out;
  bool any = false;
  // The loop ends at the first missing number: given name*0 and name*2, only the first piece is
  // used.
  for (int n = 0;; ++n) {
    const std::string plain = base + "*" + std::to_string(n);
    if (const std::string* v = find(plain)) {
      out += *v;
      any = true;
      continue;
    }
    const std::string* encoded = find(plain + "*");
    if (!encoded) break;
    any = true;
    // Only piece 0 carries the charset'language' prefix; later pieces are bare percent-encoded
    // text.
    auto decoded = n == 0 ? decodeExtendedValue(*encoded) : percentDecode(*encoded, false);
    if (decoded) out += *decoded;
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace

MediaType parseMediaType(std::string_view text) {
  MediaType out;
  const auto semi = text.find(';');
  std::string_view typePart = trim(text.substr(0, semi));
  if (!validTypePart(typePart)) {
    out.paramsValid = false;
    return out;
  }
  out.type = asciiLowercase(typePart);
  // The semicolon stays in the rest, so the loop can demand one before each parameter. Without the
  // npos test, substr would throw when there are no parameters.
  std::string_view rest = semi == std::string_view::npos ? std::string_view() : text.substr(semi);

  std::vector<RawParam> raw;
  auto invalid = [&out] {
    out.params.clear();
    out.paramsValid = false;
    return out;
  };
  for (;;) {
    rest = trimLeft(rest);
    if (rest.empty()) break;
    if (rest.front() != ';') return invalid();
    std::string_view p = trimLeft(rest.substr(1));
    if (p.empty()) break;  // a trailing semicolon
    std::string name = asciiLowercase(consumeToken(p));
    if (name.empty()) return invalid();
    p = trimLeft(p);
    if (p.empty() || p.front() != '=') return invalid();
    p = trimLeft(p.substr(1));
    auto value = consumeValue(p);
    if (!value) return invalid();
    // A repeated name is accepted only with an identical value: name=a; name=b drops the whole
    // list.
    for (const auto& earlier : raw) {
      if (earlier.name == name && earlier.value != *value) return invalid();
    }
    raw.push_back({std::move(name), std::move(*value)});
    rest = p;
  }

  std::vector<std::string> extendedBases;
  for (const auto& p : raw) {
    const auto star = p.name.find('*');
    if (star == std::string::npos) {
      out.params[p.name] = p.value;
    } else {
      // The pieces name*0* and name*1 both give the base name, which is then stitched once per
      // piece with the same result.
      extendedBases.push_back(p.name.substr(0, star));
    }
  }
  for (const auto& base : extendedBases) {
    // When stitching fails, say for a name* in an unsupported charset, a plain value of the same
    // name stays.
    if (auto v = stitch(raw, base)) out.params[base] = std::move(*v);
  }
  return out;
}

std::string lastPathElement(std::string_view name) {
  if (name.empty()) return {};
  auto isSep = [](char c) { return c == '/' || c == '\\'; };
  while (!name.empty() && isSep(name.back())) name.remove_suffix(1);
  // For C:\a\b.txt this leaves \a\b.txt, and the cut at the last separator then gives b.txt.
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
    name.remove_prefix(2);
  }
  const auto last = name.find_last_of("/\\");
  if (last != std::string_view::npos) name.remove_prefix(last + 1);
  // Reached for "//" and also for a bare "C:", which the drive cut has emptied.
  if (name.empty()) return "\\";
  return std::string(name);
}

}  // namespace ravo::http
