#pragma once
// Shared pieces of the certificate tests: a scratch folder, fixed times, address entries, PEM
// parsing and running the command-line tools a real client would use.
#include <openssl/pem.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "net/lan_addresses.hpp"
#include "support/temp_folder.hpp"
#include "tls/cert_time.hpp"
#include "tls/openssl_handles.hpp"

namespace ravo::test {

// A UTC time of day on a date.
inline tls::Seconds utc(int y, unsigned m, unsigned d, int h = 12, int min = 0, int s = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

inline tls::Seconds secondsOf(const ASN1_TIME* time) {
  return *tls::secondsOf(time);
}

inline net::IfIP ifIP(std::array<std::uint8_t, 4> ip, int prefixLength = 24) {
  net::IfIP entry;
  entry.Name = "eth0";
  entry.ip = ip;
  entry.IP = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) +
             "." + std::to_string(ip[3]);
  entry.prefixLength = prefixLength;
  const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
  for (int i = 0; i < 4; ++i)
    entry.network[i] = static_cast<std::uint8_t>(ip[i] & (mask >> (24 - 8 * i)));
  return entry;
}

inline tls::X509Ptr certificateFromPem(std::string_view pem) {
  tls::BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return tls::X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

inline std::string leafPem(X509* cert) {
  tls::BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

struct CommandOutput {
  int status = -1;
  std::string text;  // standard output and standard error
};

inline CommandOutput runCommand(const std::string& command) {
  CommandOutput out;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.text.append(buffer, n);
  const int raw = ::pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// The subject alternative names of `cert` as "DNS:name" and "IP:a.b.c.d", in order.
inline std::vector<std::string> altNames(X509* cert) {
  std::vector<std::string> out;
  auto* names =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
    int type = 0;
    const auto* value = static_cast<const ASN1_STRING*>(GENERAL_NAME_get0_value(name, &type));
    const unsigned char* bytes = ASN1_STRING_get0_data(value);
    if (type == GEN_DNS) {
      out.push_back("DNS:" + std::string(reinterpret_cast<const char*>(bytes),
                                         static_cast<std::size_t>(ASN1_STRING_length(value))));
    } else if (type == GEN_IPADD && ASN1_STRING_length(value) == 4) {
      out.push_back("IP:" + std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                    std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
    }
  }
  GENERAL_NAMES_free(names);
  return out;
}

// The value of the first entry `nid` of a name.
inline std::string nameEntry(const X509_NAME* name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return {};
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                     static_cast<std::size_t>(ASN1_STRING_length(data)));
}

}  // namespace ravo::test
