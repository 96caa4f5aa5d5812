#pragma once
// Sending a file as the reply: its type, "Last-Modified", conditional requests, byte ranges
// (one range or multipart/byteranges), HEAD. The bytes go out through Exchange::writeFile.
#include <string>
#include <string_view>

#include "http/exchange.hpp"

namespace ravo::http {

// The type of a file that declares none: the type table's entry for the extension of `name`,
// else the sniffed type of the file's first bytes.
std::string servedType(const ReadOnlyFile& file, std::string_view name);

// Answers with `file` (opened, with its `status`). A "Content-Type" already set stands; else
// `type` is sent. Every 200 and 206 carries "Accept-Ranges" and "Content-Length"; the error
// answers (416) are plain-text without "Cache-Control" and "Last-Modified".
asio::awaitable<void> serveFile(Exchange& ex, const ReadOnlyFile& file, const FileStatus& status,
                                std::string_view type);

}  // namespace ravo::http
