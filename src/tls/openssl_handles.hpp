#pragma once
// Owning handles for the OpenSSL objects this module creates, and the error text of a failed call.
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <string_view>

#include "tls/result.hpp"

namespace ravo::tls {

template <auto Free>
struct OpensslDeleter {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

using X509Ptr = std::unique_ptr<X509, OpensslDeleter<X509_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, OpensslDeleter<EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, OpensslDeleter<BIO_free_all>>;
using X509NamePtr = std::unique_ptr<X509_NAME, OpensslDeleter<X509_NAME_free>>;
using GeneralNamesPtr = std::unique_ptr<GENERAL_NAMES, OpensslDeleter<GENERAL_NAMES_free>>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, OpensslDeleter<SSL_CTX_free>>;
using SslPtr = std::unique_ptr<SSL, OpensslDeleter<SSL_free>>;

inline void freeX509Stack(STACK_OF(X509) * stack) {
  sk_X509_pop_free(stack, X509_free);
}
using X509StackPtr = std::unique_ptr<STACK_OF(X509), OpensslDeleter<freeX509Stack>>;

// A string OpenSSL made for the caller (OPENSSL_free is a macro, not a function to point at).
inline void freeOpensslText(char* text) {
  OPENSSL_free(text);
}
using OpensslTextPtr = std::unique_ptr<char, OpensslDeleter<freeOpensslText>>;

// "what: " and the oldest queued OpenSSL error (or "failed"); empties this thread's error queue.
Error opensslError(std::string_view what);

}  // namespace ravo::tls
