#include "api/shortcut_rules.hpp"

#include "http/sniff.hpp"
#include "http/type_table.hpp"
#include "util/text.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {
namespace {

// The first string element of a property list: the shortest text between the first "<string>"
// and the "</string>" after it.
std::optional<std::string> weblocLink(std::string_view head) {
  const auto open = head.find("<string>");
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = head.find("</string>", open + 8);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(head.substr(open + 8, close - open - 8));
}

std::optional<std::string> urlFileLink(std::string_view head) {
  while (true) {
    const auto lf = head.find('\n');
    std::string_view line = head.substr(0, lf);
    if (startsWithIgnoringAsciiCase(line, "URL=")) return std::string(trimSpace(line.substr(4)));
    if (lf == std::string_view::npos) return std::nullopt;
    head.remove_prefix(lf + 1);
  }
}

}  // namespace

std::string fileType(std::string_view head, std::string_view name, std::string_view ctype) {
  if (!ctype.empty() && ctype != "application/octet-stream") return std::string(ctype);
  std::string type = http::typeByExtension(http::extensionOf(asciiLowercase(name)));
  if (!type.empty()) return type;
  return http::sniffContentType(head);
}

std::optional<std::string> asText(std::string_view head, std::string_view name,
                                  std::string_view ctype, std::string_view formText) {
  const std::string lower = asciiLowercase(name);
  const std::string_view plainType = ctype.substr(0, ctype.find(';'));
  const std::string_view t = trimSpace(formText);
  std::optional<std::string> text;
  if (lower.ends_with(".webloc")) {
    text = weblocLink(head);
  } else if (lower.ends_with(".url")) {
    text = urlFileLink(head);
  } else if (t.starts_with("http") && t.find_first_of(" \n") == std::string_view::npos &&
             (plainType == "text/html" || head.empty())) {
    text = std::string(t);  // the link stands in for the web page or the empty file sent with it
  } else if (plainType == "text/plain" && isValidUtf8(head)) {
    text = std::string(isBlank(head) ? formText : head);
  }
  // A link file with an empty link is kept as a file rather than delivered as nothing.
  if (text && isBlank(*text)) return std::nullopt;
  return text;
}

}  // namespace ravo::api
