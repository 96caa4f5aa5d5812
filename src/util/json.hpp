#pragma once
// JSON as the program writes it everywhere: compact, with "<", ">", "&", U+2028 and U+2029
// escaped so that a reply can never be read as markup or break a script literal.
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ravo {

std::string encodeJson(const boost::json::value& value);

// Parses `text`; nullopt when it is not well-formed JSON.
std::optional<boost::json::value> parseJson(std::string_view text);

// JSON text as a lenient sender may write it, made strict without changing its structure: bytes
// that are not UTF-8 and escapes of unpaired UTF-16 surrogates ("\ud83d") become U+FFFD.
std::string repairJsonText(std::string_view text);

// Case-insensitive member lookup, as the configuration and request decoders match keys:
// an exact match wins, else the first member whose name equals ignoring ASCII case.
const boost::json::value* findMemberIgnoringCase(const boost::json::object& object,
                                                 std::string_view key);

// The member's string; "" when it is absent or not a string.
std::string stringMember(const boost::json::object& object, std::string_view name);

}  // namespace ravo
