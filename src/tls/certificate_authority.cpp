#include "tls/certificate_authority.hpp"

#include <openssl/crypto.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/durable_file.hpp"
#include "platform/error_text.hpp"
#include "tls/pem_codec.hpp"
#include "tls/x509_fields.hpp"
#include "util/log.hpp"

namespace ravo::tls {
namespace {

using std::chrono::hours;

constexpr auto kCertificateMode = std::filesystem::perms(0644);
constexpr auto kKeyMode = std::filesystem::perms(0600);

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

void wipe(std::string& secret) {
  OPENSSL_cleanse(secret.data(), secret.size());
}

// The stored authority, or why it cannot be used.
Result<std::shared_ptr<const CertificateAuthority>> loadStored(const std::filesystem::path& dataDir,
                                                               Seconds now) {
  const std::optional<std::string> certText = readWholeFile(dataDir / "ca.pem");
  std::optional<std::string> keyText = readWholeFile(dataDir / "ca-key.pem");
  if (!certText || !keyText) return Error{"no stored authority"};

  Result<std::string> certDer = firstPemBlock(*certText);
  Result<std::string> keyDer = firstPemBlock(*keyText);
  wipe(*keyText);
  if (!certDer) return Error{"ca.pem: " + certDer.error().text};
  if (!keyDer) return Error{"ca-key.pem: " + keyDer.error().text};

  auto* data = reinterpret_cast<const unsigned char*>(certDer->data());
  X509Ptr cert(d2i_X509(nullptr, &data, static_cast<long>(certDer->size())));
  Result<EvpPkeyPtr> key = parseSec1Key(*keyDer);
  wipe(*keyDer);
  if (!cert) return opensslError("ca.pem: not a certificate");
  if (!key) return Error{"ca-key.pem: " + key.error().text};

  // A crash between the two writes, or a file copied from elsewhere, can pair a key with a
  // certificate it does not belong to; leaves signed by it would fail on every phone.
  if (EVP_PKEY_eq(X509_get0_pubkey(cert.get()), key->get()) != 1)
    return Error{"ca-key.pem does not belong to ca.pem"};

  Result<Seconds> notAfter = secondsOf(X509_get0_notAfter(cert.get()));
  if (!notAfter) return Error{"ca.pem: " + notAfter.error().text};
  if (now >= addCalendar(*notAfter, 0, -1)) return Error{"ca.pem ends within a month"};

  Result<std::string> pem = pemOf(cert.get());
  if (!pem) return pem.error();
  return std::make_shared<const CertificateAuthority>(std::move(cert), std::move(*key),
                                                      std::move(*certDer), std::move(*pem));
}

Result<X509NamePtr> authorityName(std::string_view computerName) {
  X509NamePtr name(X509_NAME_new());
  const std::string commonName = authorityCommonName(computerName);
  // UTF8String entries taken as given: a long host name must not fail on the 64-character bound
  // that OpenSSL's string table puts on common names.
  if (!name ||
      X509_NAME_add_entry_by_NID(name.get(), NID_organizationName, V_ASN1_UTF8STRING,
                                 reinterpret_cast<const unsigned char*>("Ravo"), 4, -1, 0) != 1 ||
      X509_NAME_add_entry_by_NID(name.get(), NID_commonName, V_ASN1_UTF8STRING,
                                 reinterpret_cast<const unsigned char*>(commonName.data()),
                                 static_cast<int>(commonName.size()), -1, 0) != 1)
    return opensslError("authority name");
  return name;
}

Result<std::shared_ptr<const CertificateAuthority>> createAuthority(std::string_view computerName,
                                                                    Seconds now) {
  Result<EvpPkeyPtr> key = newP256Key();
  if (!key) return key.error();
  Result<std::uint64_t> serial = randomSerial();
  if (!serial) return serial.error();
  Result<X509NamePtr> name = authorityName(computerName);
  if (!name) return name.error();

  Result<X509Ptr> cert = newCertificate({.serial = *serial,
                                         .subject = name->get(),
                                         .issuer = name->get(),
                                         .notBefore = now - hours(24),
                                         .notAfter = addCalendar(now, 10, 0),
                                         .publicKey = key->get()});
  if (!cert) return cert.error();
  X509* c = cert->get();
  for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                            {NID_key_usage, "critical,digitalSignature,keyCertSign,cRLSign"},
                            {NID_subject_key_identifier, "hash"}}) {
    if (Result<void> added = addExtension(c, c, nid, value); !added) return added.error();
  }
  if (Result<void> signed_ = signCertificate(c, key->get()); !signed_) return signed_.error();

  Result<std::string> der = derOf(c);
  if (!der) return der.error();
  Result<std::string> pem = pemOf(c);
  if (!pem) return pem.error();
  return std::make_shared<const CertificateAuthority>(std::move(*cert), std::move(*key),
                                                      std::move(*der), std::move(*pem));
}

// The key goes first: a certificate on disk without its key would be useless.
void writeFiles(const std::filesystem::path& dataDir, const CertificateAuthority& authority) {
  Result<std::string> keyPem = sec1KeyPem(authority.key());
  if (!keyPem) {
    logLine("ca: ca-key.pem: " + keyPem.error().text);
    return;
  }
  const std::error_code keyError = replaceFileDurably(dataDir / "ca-key.pem", *keyPem, kKeyMode);
  wipe(*keyPem);
  if (keyError) {
    logLine("ca: ca-key.pem: " + errorText(keyError));
    return;
  }
  if (std::error_code ec =
          replaceFileDurably(dataDir / "ca.pem", authority.pem(), kCertificateMode))
    logLine("ca: ca.pem: " + errorText(ec));
}

}  // namespace

CertificateAuthority::CertificateAuthority(X509Ptr certificate, EvpPkeyPtr key, std::string der,
                                           std::string pem)
    : certificate_(std::move(certificate)),
      key_(std::move(key)),
      der_(std::move(der)),
      pem_(std::move(pem)),
      serialText_(tls::serialText(X509_get0_serialNumber(certificate_.get()))) {}

std::string authorityCommonName(std::string_view computerName) {
  std::string name = "Ravo Yerel Sertifika (";
  name += computerName;
  name += ')';
  return name;
}

Result<std::shared_ptr<const CertificateAuthority>> loadOrCreateCA(
    const std::filesystem::path& dataDir, std::string_view computerName, Clock::time_point now) {
  const Seconds at = std::chrono::floor<std::chrono::seconds>(now);
  Result<std::shared_ptr<const CertificateAuthority>> stored = loadStored(dataDir, at);
  if (stored) return stored;

  Result<std::shared_ptr<const CertificateAuthority>> created = createAuthority(computerName, at);
  if (!created) return created;
  logLine("ca: new authority, serial " + (*created)->serialText() + " (" + stored.error().text +
          ")");
  writeFiles(dataDir, **created);
  return created;
}

}  // namespace ravo::tls
