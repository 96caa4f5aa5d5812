#include "tls/pem_codec.hpp"

#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/pem.h>

namespace ravo::tls {
namespace {

void freeOpensslBytes(unsigned char* bytes) {
  OPENSSL_free(bytes);
}

// ECPrivateKey ::= SEQUENCE { version INTEGER (1), privateKey OCTET STRING, ... }. OpenSSL's
// decoder also unwraps PKCS #8 (version 0, then an algorithm identifier), which is another form.
bool beginsLikeSec1(std::string_view der) {
  using namespace std::string_view_literals;
  if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return false;
  const auto lengthByte = static_cast<unsigned char>(der[1]);
  const std::size_t body = 2 + ((lengthByte & 0x80) != 0 ? (lengthByte & 0x7f) : 0);
  return der.size() >= body + 4 && der.substr(body, 4) == "\x02\x01\x01\x04"sv;
}

}  // namespace

Result<std::string> firstPemBlock(std::string_view text) {
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long size = 0;
  const bool found = bio && PEM_read_bio(bio.get(), &name, &header, &data, &size) == 1;
  OpensslTextPtr ownedName(name), ownedHeader(header);
  std::unique_ptr<unsigned char, OpensslDeleter<freeOpensslBytes>> ownedData(data);
  if (!found) return opensslError("no PEM block");
  std::string bytes(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
  OPENSSL_cleanse(data, static_cast<std::size_t>(size));
  return textValue(std::move(bytes));
}

Result<EvpPkeyPtr> parseSec1Key(std::string_view der) {
  if (!beginsLikeSec1(der)) return Error{"not an SEC 1 EC private key"};
  EVP_PKEY* key = nullptr;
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
