/*
 * Builds the header value that names a download twice, once as a quoted ASCII string and once
 * percent-encoded, and decides which media types count as active. The file route joins the two: it
 * asks for "attachment" when the type is active or the request wants a download. No state is kept
 * between calls.
 */
#include "api/content_disposition.hpp"

#include "util/text.hpp"
#include "util/utf8_text.hpp"

namespace ravo::api {

std::string asciiName(std::string_view name) {
  std::string out;
  for (std::size_t at = 0; at < name.size();) {
    std::size_t length = 0;
    // `length` receives the bytes consumed, so a two-byte "é" becomes a single "_".
    const char32_t c = decodeUtf8At(name, at, length);
    // CR, LF and NUL cannot travel in a header field (the engine drops such a field whole, and
    // with it the "attachment" of active content); the other control characters stay.
    const bool replaced = c > 0x7F || c == '"' || c == '\\' || c == '\r' || c == '\n' || c == 0;
    out += replaced ? '_' : static_cast<char>(c);
    at += length;
  }
  return out;
}

std::string percentEncodedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : name) {
    // Where char is signed, 0xC3 would be negative and index outside kHex; as unsigned it gives
    // "%C3".
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_.~$&+:=@").find(ch) != std::string_view::npos;
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string contentDisposition(bool attachment, std::string_view name) {
  return std::string(attachment ? "attachment" : "inline") + "; filename=\"" + asciiName(name) +
         "\"; filename*=UTF-8''" + percentEncodedName(name);
}

bool isActiveContent(std::string_view contentType) {
  // "Text/HTML; charset=utf-8" is compared as "text/html"; without a semicolon the whole value is
  // used.
  const std::string essence = asciiLowercase(trimOws(contentType.substr(0, contentType.find(';'))));
  return essence == "text/html" || essence == "application/xhtml+xml" || essence == "text/xml" ||
         essence == "application/xml" || essence == "image/svg+xml" || essence.ends_with("+xml") ||
         essence == "text/xsl";
}

}  // namespace ravo::api
