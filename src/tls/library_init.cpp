#include "tls/library_init.hpp"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

namespace ravo::tls {

void initTlsLibrary() {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
}

}  // namespace ravo::tls
