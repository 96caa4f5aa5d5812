#pragma once
// Base64 with the standard alphabet and padding, as upload metadata and checksums carry it.
#include <optional>
#include <string>
#include <string_view>

namespace ravo {

// nullopt for a length that is not a multiple of 4, a character outside the alphabet or
// misplaced padding.
std::optional<std::string> decodeBase64(std::string_view text);

std::string encodeBase64(std::string_view bytes);

}  // namespace ravo
