#pragma once
// The encodings of the authority's files: PEM blocks and EC private keys in SEC 1 form.
#include <string>
#include <string_view>

#include "tls/openssl_handles.hpp"
#include "tls/result.hpp"

namespace ravo::tls {

// The bytes of the first PEM block in `text`, whatever its type.
Result<std::string> firstPemBlock(std::string_view text);

// An EC private key from its SEC 1 (RFC 5915) DER form; any other form fails.
Result<EvpPkeyPtr> parseSec1Key(std::string_view der);

// One "EC PRIVATE KEY" block holding the key in SEC 1 form. The text is secret: the caller wipes
// it once written.
Result<std::string> sec1KeyPem(EVP_PKEY* key);

}  // namespace ravo::tls
