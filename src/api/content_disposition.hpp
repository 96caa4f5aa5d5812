#pragma once
// The "Content-Disposition" of a file download: an ASCII fall-back name and the UTF-8 name.
#include <string>
#include <string_view>

namespace ravo::api {

// Every code point above U+007F (a broken byte counts as one), every double quote, backslash,
// carriage return, line feed and NUL becomes "_".
std::string asciiName(std::string_view name);

// The UTF-8 bytes, with all but letters, digits and -_.~$&+:=@ written as %XX.
std::string percentEncodedName(std::string_view name);

// "inline" or "attachment"; filename="..."; filename*=UTF-8''...
std::string contentDisposition(bool attachment, std::string_view name);

// Types a browser would run as a document on the program's origin (HTML, XHTML, XML, SVG).
bool isActiveContent(std::string_view contentType);

}  // namespace ravo::api
