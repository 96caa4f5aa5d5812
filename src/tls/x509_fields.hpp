#pragma once
// The pieces that the authority and the leaves are built from.
#include <cstdint>
#include <string>

#include "tls/cert_time.hpp"
#include "tls/openssl_handles.hpp"
#include "tls/result.hpp"

namespace ravo::tls {

// A fresh ECDSA key on the NIST P-256 curve from the system's secure random source.
Result<EvpPkeyPtr> newP256Key();

// A uniformly drawn serial number from 0 to 2^62 - 1.
Result<std::uint64_t> randomSerial();

// The serial number in upper-case hexadecimal without leading zeros ("0" for zero).
std::string serialText(const ASN1_INTEGER* serial);

struct CertificateBasics {
  std::uint64_t serial = 0;
  const X509_NAME* subject = nullptr;
  const X509_NAME* issuer = nullptr;
  Seconds notBefore;
  Seconds notAfter;
  EVP_PKEY* publicKey = nullptr;
};

// An unsigned version 3 certificate with these fields and no extensions yet.
Result<X509Ptr> newCertificate(const CertificateBasics& basics);

// Adds one extension written in OpenSSL's configuration syntax ("critical,CA:TRUE,pathlen:0").
// `issuer` supplies the authority key identifier; pass `cert` itself when it is self-signed.
Result<void> addExtension(X509* cert, X509* issuer, int nid, const char* value);

// Signs with `key`, ECDSA with SHA-256.
Result<void> signCertificate(X509* cert, EVP_PKEY* key);

Result<std::string> derOf(X509* cert);

// One "CERTIFICATE" block.
Result<std::string> pemOf(X509* cert);

}  // namespace ravo::tls
