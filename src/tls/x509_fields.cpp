#include "tls/x509_fields.hpp"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <memory>

namespace ravo::tls {
Result<EvpPkeyPtr> newP256Key() {
  EvpPkeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return opensslError("key generation");
  return key;
}

Result<std::uint64_t> randomSerial() {
  std::uint64_t value = 0;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1)
    return opensslError("serial number");
  return value & ((std::uint64_t{1} << 62) - 1);
}

std::string serialText(const ASN1_INTEGER* serial) {
  std::unique_ptr<BIGNUM, OpensslDeleter<BN_free>> number(ASN1_INTEGER_to_BN(serial, nullptr));
  if (!number) return "0";
  OpensslTextPtr hex(BN_bn2hex(number.get()));
  if (!hex) return "0";
  // BN_bn2hex writes whole bytes, so a leading zero digit can stand in front.
  std::string text(hex.get());
  const std::size_t sign = text.starts_with('-') ? 1 : 0;
  const std::size_t firstDigit = text.find_first_not_of('0', sign);
  text.erase(sign, firstDigit == std::string::npos ? text.size() - sign - 1 : firstDigit - sign);
  return text;
}

Result<X509Ptr> newCertificate(const CertificateBasics& basics) {
  X509Ptr cert(X509_new());
  if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1 ||
      ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), basics.serial) != 1 ||
      X509_set_subject_name(cert.get(), basics.subject) != 1 ||
      X509_set_issuer_name(cert.get(), basics.issuer) != 1 ||
      !setTime(X509_getm_notBefore(cert.get()), basics.notBefore) ||
      !setTime(X509_getm_notAfter(cert.get()), basics.notAfter) ||
      X509_set_pubkey(cert.get(), basics.publicKey) != 1)
    return opensslError("certificate fields");
  return cert;
}

Result<void> addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, OpensslDeleter<X509_EXTENSION_free>> extension(
      X509V3_EXT_nconf_nid(nullptr, &context, nid, value));
  if (!extension || X509_add_ext(cert, extension.get(), -1) != 1)
    return opensslError(OBJ_nid2sn(nid));
  return {};
}

Result<void> signCertificate(X509* cert, EVP_PKEY* key) {
  if (X509_sign(cert, key, EVP_sha256()) <= 0) return opensslError("signature");
  return {};
}

Result<std::string> derOf(X509* cert) {
  const int size = i2d_X509(cert, nullptr);
  if (size <= 0) return opensslError("certificate encoding");
  std::string der(static_cast<std::size_t>(size), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  if (i2d_X509(cert, &out) != size) return opensslError("certificate encoding");
  return textValue(std::move(der));
}

Result<std::string> pemOf(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) return opensslError("certificate PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return textValue(std::string(data, static_cast<std::size_t>(size)));
}

}  // namespace ravo::tls
