#pragma once
// The configuration profile through which an iPhone installs the authority as a trusted root.
#include <string>
#include <string_view>

#include "tls/certificate_authority.hpp"

namespace ravo::tls {

// The reverse-DNS prefix of the profile's identifiers.
inline constexpr std::string_view kProfileIdentifierPrefix = "local.ravo";

// Replaces "&", "<" and ">" by their entities; quotes stay as they are.
std::string xmlEsc(std::string_view text);

// serial + suffix, right-aligned in 32 characters with "0" padding, upper-cased, its last 32
// characters cut 8-4-4-4-12: ("1A2B", "1") gives "00000000-0000-0000-0000-00000001A2B1".
std::string fakeUUID(std::string_view serial, std::string_view suffix);

// The unsigned property list, byte for byte: the authority's certificate as a root payload,
// identifiers and UUIDs derived from its serial, display names carrying `computerName`.
std::string mobileConfigProfile(const CertificateAuthority& authority,
                                std::string_view computerName);

}  // namespace ravo::tls
