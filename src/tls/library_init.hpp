#pragma once
// OpenSSL set up before its first use.
namespace ravo::tls {

// Initialises OpenSSL without reading any configuration file: the program's TLS settings are
// its own, and on Windows the compiled-in configuration folder is one a user might create (a
// planted file there could change TLS versions or load modules, also into the elevated
// firewall mode). Called first thing at start.
void initTlsLibrary();

}  // namespace ravo::tls
