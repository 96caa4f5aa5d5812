#pragma once
// The content types the system itself registers for file extensions, where it keeps them
// outside a file (Windows: the "Content Type" values of the extension keys in HKEY_CLASSES_ROOT).
#include <string>
#include <utility>
#include <vector>

namespace ravo {

// Pairs of extension (".jpg", as registered) and content type; empty on other systems, whose
// registry is a mime.types file.
std::vector<std::pair<std::string, std::string>> registeredContentTypes();

}  // namespace ravo
