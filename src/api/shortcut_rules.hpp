#pragma once
// How the Shortcuts route reads what a shortcut sent: the type of a file, and whether a small
// file stands for a text or a link.
#include <optional>
#include <string>
#include <string_view>

namespace ravo::api {

// The declared type unless it is empty or "application/octet-stream"; else the type table's
// type for the name's extension; else the sniffed type of `head`.
std::string fileType(std::string_view head, std::string_view name, std::string_view ctype);

// The text or link a held-back file stands for, or nullopt when it is a file to store:
// the first string element of a ".webloc", the "URL=" line of a ".url", the shortcut's link
// beside a web page or an empty file, or the content of a UTF-8 plain text. A blank result
// means a file.
std::optional<std::string> asText(std::string_view head, std::string_view name,
                                  std::string_view ctype, std::string_view formText);

}  // namespace ravo::api
