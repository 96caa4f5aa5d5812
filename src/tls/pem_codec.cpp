#include "tls/pem_codec.hpp"

#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/pem.h>

namespace ravo::tls {
namespace {

void freeOpensslBytes(unsigned char* bytes) {
  OPENSSL_free(bytes);
}
void freeOpensslText(char* text) {
  OPENSSL_free(text);
}

}  // namespace

Result<std::string> firstPemBlock(std::string_view text) {
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long size = 0;
  const bool found = bio && PEM_read_bio(bio.get(), &name, &header, &data, &size) == 1;
  std::unique_ptr<char, OpensslDeleter<freeOpensslText>> ownedName(name), ownedHeader(header);
  std::unique_ptr<unsigned char, OpensslDeleter<freeOpensslBytes>> ownedData(data);
  if (!found) return opensslError("no PEM block");
  std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
  OPENSSL_cleanse(data, static_cast<std::size_t>(size));
  return textValue(std::move(bytes));
}

Result<EvpPkeyPtr> parseSec1Key(std::string_view der) {
  EVP_PKEY* key = nullptr;
  // "type-specific" is the SEC 1 structure for EC keys; PKCS #8 and other types do not match it.
  std::unique_ptr<OSSL_DECODER_CTX, OpensslDeleter<OSSL_DECODER_CTX_free>> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&key, "DER", "type-specific", "EC", EVP_PKEY_KEYPAIR, nullptr,
                                    nullptr));
  auto* data = reinterpret_cast<const unsigned char*>(der.data());
  std::size_t size = der.size();
  if (!decoder || OSSL_DECODER_from_data(decoder.get(), &data, &size) != 1 || key == nullptr)
    return opensslError("not an SEC 1 EC private key");
  return EvpPkeyPtr(key);
}

Result<std::string> sec1KeyPem(EVP_PKEY* key) {
  std::unique_ptr<OSSL_ENCODER_CTX, OpensslDeleter<OSSL_ENCODER_CTX_free>> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_KEYPAIR, "PEM", "type-specific", nullptr));
  unsigned char* data = nullptr;
  std::size_t size = 0;
  if (!encoder || OSSL_ENCODER_to_data(encoder.get(), &data, &size) != 1)
    return opensslError("key encoding");
  std::string pem(reinterpret_cast<const char*>(data), size);
  OPENSSL_clear_free(data, size);
  return textValue(std::move(pem));
}

}  // namespace ravo::tls
