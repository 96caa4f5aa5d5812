#pragma once
// The program's own certificate authority: one per PC, kept in the data folder as "ca.pem"
// (the certificate, 0644) and "ca-key.pem" (its EC private key in SEC 1 form, 0600). Phones
// install it to trust the leaves that the HTTPS listener presents.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tls/cert_time.hpp"
#include "tls/openssl_handles.hpp"
#include "tls/result.hpp"

namespace ravo::tls {

class CertificateAuthority {
 public:
  // `key` is the private key of `certificate`; `der` and `pem` are its encodings.
  CertificateAuthority(X509Ptr certificate, EvpPkeyPtr key, std::string der, std::string pem);

  // OpenSSL takes these as non-const pointers; callers only read or up-reference them.
  X509* certificate() const { return certificate_.get(); }
  EVP_PKEY* key() const { return key_.get(); }

  const std::string& der() const { return der_; }
  const std::string& pem() const { return pem_; }
  // The serial number in upper-case hexadecimal without leading zeros.
  const std::string& serialText() const { return serialText_; }

 private:
  X509Ptr certificate_;
  EvpPkeyPtr key_;
  std::string der_;
  std::string pem_;
  std::string serialText_;
};

// "Ravo Yerel Sertifika (" + computer name + ")".
std::string authorityCommonName(std::string_view computerName);

// Reuses the stored authority when both files parse, the key belongs to the certificate and the
// certificate ends more than one calendar month after `now`; the files are then left as they
// are, byte for byte. Otherwise makes a new authority for `computerName` and replaces both files
// (key first), each through a synced temporary file; a failed write is logged and otherwise
// ignored. Fails only when a new key or certificate cannot be made.
Result<std::shared_ptr<const CertificateAuthority>> loadOrCreateCA(
    const std::filesystem::path& dataDir, std::string_view computerName,
    Clock::time_point now = Clock::now());

}  // namespace ravo::tls
