#include "tls/leaf_certificate.hpp"

#include <algorithm>
#include <array>

#include "tls/x509_fields.hpp"
#include "util/text.hpp"

namespace ravo::tls {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Takes ownership of `value`, also when the push fails.
bool pushName(GENERAL_NAMES* names, int type, ASN1_STRING* value) {
  GENERAL_NAME* name = GENERAL_NAME_new();
  if (name == nullptr) {
    ASN1_STRING_free(value);
    return false;
  }
  GENERAL_NAME_set0_value(name, type, value);
  if (sk_GENERAL_NAME_push(names, name) <= 0) {
    GENERAL_NAME_free(name);
    return false;
  }
  return true;
}

bool pushString(GENERAL_NAMES* names, int type, ASN1_STRING* value, const void* bytes, int size) {
  if (value == nullptr) return false;
  if (ASN1_STRING_set(value, bytes, size) != 1) {
    ASN1_STRING_free(value);
    return false;
  }
  return pushName(names, type, value);
}

Result<void> addSubjectAltNames(X509* cert, const LeafNames& names) {
  GeneralNamesPtr list(sk_GENERAL_NAME_new_null());
  if (!list) return opensslError("subjectAltName");
  for (const std::string& dns : leafDnsNames(names.host, names.computerName)) {
    if (!pushString(list.get(), GEN_DNS, ASN1_IA5STRING_new(), dns.data(),
                    static_cast<int>(dns.size())))
      return opensslError("subjectAltName");
  }
  constexpr std::array<std::uint8_t, 4> loopback{127, 0, 0, 1};
  if (!pushString(list.get(), GEN_IPADD, ASN1_OCTET_STRING_new(), loopback.data(), 4))
    return opensslError("subjectAltName");
  for (const net::IfIP& address : names.addresses) {
    if (!pushString(list.get(), GEN_IPADD, ASN1_OCTET_STRING_new(), address.ip.data(), 4))
      return opensslError("subjectAltName");
  }
  if (X509_add1_ext_i2d(cert, NID_subject_alt_name, list.get(), 0, X509V3_ADD_DEFAULT) != 1)
    return opensslError("subjectAltName");
  return {};
}

Result<X509NamePtr> leafSubject(std::string_view host) {
  const std::string commonName = std::string(host) + ".local";
  X509NamePtr name(X509_NAME_new());
  if (!name || X509_NAME_add_entry_by_NID(name.get(), NID_commonName, V_ASN1_UTF8STRING,
                                          reinterpret_cast<const unsigned char*>(commonName.data()),
                                          static_cast<int>(commonName.size()), -1, 0) != 1)
    return opensslError("leaf name");
  return name;
}

}  // namespace

std::vector<std::string> leafDnsNames(std::string_view host, std::string_view computerName) {
  std::vector<std::string> candidates{std::string(host) + ".local", "localhost"};
  if (!computerName.empty()) candidates.push_back(asciiLowercase(computerName) + ".local");
  std::vector<std::string> names;
  for (std::string& name : candidates)
    if (isAscii(name)) names.push_back(std::move(name));
  return names;
}

Result<std::shared_ptr<const Leaf>> makeLeaf(const CertificateAuthority& authority,
                                             const LeafNames& names, Seconds now) {
  Result<EvpPkeyPtr> key = newP256Key();
  if (!key) return key.error();
  Result<std::uint64_t> serial = randomSerial();
  if (!serial) return serial.error();
  Result<X509NamePtr> subject = leafSubject(names.host);
  if (!subject) return subject.error();

  X509* issuer = authority.certificate();
  const Seconds notAfter = now + kLeafLifetime;
  Result<X509Ptr> cert = newCertificate({.serial = *serial,
                                         .subject = subject->get(),
                                         .issuer = X509_get_subject_name(issuer),
                                         .notBefore = now - std::chrono::hours(1),
                                         .notAfter = notAfter,
                                         .publicKey = key->get()});
  if (!cert) return cert.error();
  X509* c = cert->get();
  for (auto [nid, value] : {std::pair{NID_key_usage, "critical,digitalSignature"},
                            {NID_ext_key_usage, "serverAuth"},
                            {NID_authority_key_identifier, "keyid:always"}}) {
    if (Result<void> added = addExtension(c, issuer, nid, value); !added) return added.error();
  }
  if (Result<void> added = addSubjectAltNames(c, names); !added) return added.error();
  if (Result<void> signed_ = signCertificate(c, authority.key()); !signed_) return signed_.error();

  X509StackPtr chain(sk_X509_new_null());
  if (!chain || X509_up_ref(issuer) != 1) return opensslError("chain");
  if (sk_X509_push(chain.get(), issuer) <= 0) {
    X509_free(issuer);
    return opensslError("chain");
  }
  return std::make_shared<const Leaf>(
      Leaf{std::move(*cert), std::move(*key), std::move(chain), notAfter});
}

}  // namespace ravo::tls
