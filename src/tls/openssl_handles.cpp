#include "tls/openssl_handles.hpp"

#include <openssl/err.h>

namespace ravo::tls {

Error opensslError(std::string_view what) {
  std::string text(what);
  text += ": ";
  const unsigned long code = ERR_get_error();
  if (code == 0) {
    text += "failed";
  } else {
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    text += buffer;
  }
  ERR_clear_error();
  return Error{std::move(text)};
}

}  // namespace ravo::tls
