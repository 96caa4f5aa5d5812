#pragma once
// The process-wide table from file extension to content type: the platform's registry, with the
// program's own 22 entries on top.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ravo::http {

// Fills the table once, before any request: the platform registry (on Linux a mime.types file;
// on Windows the `registered` pairs of extension and type), then the program's entries, which
// win. Text types without a charset get "; charset=utf-8".
void initTypeTable(const std::filesystem::path& registry,
                   const std::vector<std::pair<std::string, std::string>>& registered = {});

// The type of an extension such as ".JPG" (ASCII case ignored); "" when unknown.
std::string typeByExtension(std::string_view extension);

// The extension of a file name: from the last "." after the last "/" or "\"; "" when none.
std::string_view extensionOf(std::string_view name);

// Every extension registered for the type's essence (parameters ignored), in byte order.
std::vector<std::string> extensionsByType(std::string_view type);

}  // namespace ravo::http
