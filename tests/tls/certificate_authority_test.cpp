#include "tls/certificate_authority.hpp"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <functional>
#include <sstream>

#include "tls/leaf_certificate.hpp"
#include "tls/pem_codec.hpp"
#include "tls/x509_fields.hpp"
#include "tls_test_support.hpp"
#include "util/log.hpp"

namespace ravo::tls {
namespace {

namespace fs = std::filesystem;
using test::readText;
using test::utc;

fs::perms modeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

std::shared_ptr<const CertificateAuthority> mustLoad(const fs::path& dir, std::string_view computer,
                                                     Clock::time_point now) {
  auto authority = loadOrCreateCA(dir, computer, now);
  EXPECT_TRUE(authority) << (authority ? "" : authority.error().text);
  return authority ? *authority : nullptr;
}

int pemBlockCount(std::string_view text) {
  int count = 0;
  for (std::size_t at = text.find("-----BEGIN "); at != std::string_view::npos;
       at = text.find("-----BEGIN ", at + 1))
    ++count;
  return count;
}

bool isCritical(X509* cert, int nid) {
  return X509_EXTENSION_get_critical(X509_get_ext(cert, X509_get_ext_by_NID(cert, nid, -1))) == 1;
}

TEST(CertificateAuthority, NewAuthorityHasTheDescribedFieldsAndFiles) {
  test::TempFolder dir;
  const Seconds now = utc(2024, 2, 29, 10, 30, 0);
  auto authority = mustLoad(dir.path(), "MY-PC", now);
  ASSERT_TRUE(authority);

  const std::string certText = readText(dir / "ca.pem");
  const std::string keyText = readText(dir / "ca-key.pem");
  EXPECT_EQ(modeOf(dir / "ca.pem"), fs::perms(0644));
  EXPECT_EQ(modeOf(dir / "ca-key.pem"), fs::perms(0600));
  EXPECT_TRUE(certText.starts_with("-----BEGIN CERTIFICATE-----\n"));
  EXPECT_TRUE(keyText.starts_with("-----BEGIN EC PRIVATE KEY-----\n"));
  EXPECT_EQ(pemBlockCount(certText), 1);
  EXPECT_EQ(pemBlockCount(keyText), 1);
  EXPECT_EQ(authority->pem(), certText);
  EXPECT_EQ(authority->der(), *firstPemBlock(certText));

  X509Ptr cert = test::certificateFromPem(certText);
  ASSERT_TRUE(cert);
  X509* c = cert.get();
  EXPECT_EQ(X509_get_version(c), X509_VERSION_3);

  std::uint64_t serial = 0;
  ASSERT_EQ(ASN1_INTEGER_get_uint64(&serial, X509_get0_serialNumber(c)), 1);
  EXPECT_LT(serial, std::uint64_t{1} << 62);
  EXPECT_EQ(authority->serialText(), serialText(X509_get0_serialNumber(c)));

  EXPECT_EQ(test::nameEntry(X509_get_subject_name(c), NID_commonName),
            "Ravo Yerel Sertifika (MY-PC)");
  EXPECT_EQ(test::nameEntry(X509_get_subject_name(c), NID_organizationName), "Ravo");
  EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(c), X509_get_issuer_name(c)), 0);

  EXPECT_EQ(test::secondsOf(X509_get0_notBefore(c)), utc(2024, 2, 28, 10, 30, 0));
  EXPECT_EQ(test::secondsOf(X509_get0_notAfter(c)), utc(2034, 3, 1, 10, 30, 0));

  EVP_PKEY* publicKey = X509_get0_pubkey(c);
  char group[64] = {};
  ASSERT_EQ(EVP_PKEY_get_group_name(publicKey, group, sizeof group, nullptr), 1);
  EXPECT_STREQ(group, "prime256v1");

  EXPECT_TRUE(X509_get_extension_flags(c) & EXFLAG_CA);
  EXPECT_EQ(X509_get_pathlen(c), 0);
  EXPECT_TRUE(isCritical(c, NID_basic_constraints));
  EXPECT_EQ(X509_get_key_usage(c),
            std::uint32_t{KU_DIGITAL_SIGNATURE | KU_KEY_CERT_SIGN | KU_CRL_SIGN});
  EXPECT_TRUE(isCritical(c, NID_key_usage));
  EXPECT_EQ(X509_get_ext_by_NID(c, NID_ext_key_usage, -1), -1);

  // The subject key identifier is the SHA-1 of the public key, as RFC 5280 method 1 derives it.
  const ASN1_OCTET_STRING* keyId = X509_get0_subject_key_id(c);
  ASSERT_NE(keyId, nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  ASSERT_EQ(X509_pubkey_digest(c, EVP_sha1(), digest, &digestSize), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(keyId)),
                        static_cast<std::size_t>(ASN1_STRING_length(keyId))),
            std::string(reinterpret_cast<const char*>(digest), digestSize));

  EXPECT_EQ(X509_get_signature_nid(c), NID_ecdsa_with_SHA256);
  EXPECT_EQ(X509_verify(c, publicKey), 1);

  Result<EvpPkeyPtr> key = parseSec1Key(*firstPemBlock(keyText));
  ASSERT_TRUE(key);
  EXPECT_EQ(EVP_PKEY_eq(key->get(), publicKey), 1);
}

TEST(CertificateAuthority, CommandLineToolsAcceptTheAuthorityAndItsLeaves) {
  test::TempFolder dir;
  auto authority = mustLoad(dir.path(), "MY-PC", Clock::now());
  ASSERT_TRUE(authority);
  auto leaf = makeLeaf(*authority, {"ravo", "MY-PC", {test::ifIP({192, 168, 1, 20})}},
                       std::chrono::floor<std::chrono::seconds>(Clock::now()));
  ASSERT_TRUE(leaf);
  test::writeText(dir / "leaf.pem", test::leafPem((*leaf)->certificate.get()));

  const std::string ca = (dir / "ca.pem").string();
  const test::CommandOutput text = test::runCommand("openssl x509 -text -noout -in " + ca);
  ASSERT_EQ(text.status, 0) << text.text;
  for (const char* line :
       {"Issuer: O = Ravo, CN = Ravo Yerel Sertifika (MY-PC)",
        "Subject: O = Ravo, CN = Ravo Yerel Sertifika (MY-PC)",
        "Signature Algorithm: ecdsa-with-SHA256", "NIST CURVE: P-256",
        "X509v3 Basic Constraints: critical", "CA:TRUE, pathlen:0", "X509v3 Key Usage: critical",
        "Digital Signature, Certificate Sign, CRL Sign", "X509v3 Subject Key Identifier"})
    EXPECT_NE(text.text.find(line), std::string::npos) << line << "\n" << text.text;

  const test::CommandOutput key =
      test::runCommand("openssl ec -check -noout -in " + (dir / "ca-key.pem").string());
  EXPECT_EQ(key.status, 0) << key.text;

  const test::CommandOutput verify = test::runCommand("openssl verify -purpose sslserver -CAfile " +
                                                      ca + " " + (dir / "leaf.pem").string());
  EXPECT_EQ(verify.status, 0) << verify.text;
  EXPECT_NE(verify.text.find("leaf.pem: OK"), std::string::npos) << verify.text;
}

TEST(CertificateAuthority, ValidFilesAreReusedByteForByte) {
  test::TempFolder dir;
  const Seconds created = utc(2026, 1, 10);
  auto first = mustLoad(dir.path(), "MY-PC", created);
  ASSERT_TRUE(first);
  const std::string certBefore = readText(dir / "ca.pem");
  const std::string keyBefore = readText(dir / "ca-key.pem");

  // A renamed computer does not renew it either: the installed profile keeps matching.
  auto again = mustLoad(dir.path(), "RENAMED", utc(2030, 6, 1));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->der(), first->der());
  EXPECT_EQ(again->serialText(), first->serialText());
  EXPECT_EQ(EVP_PKEY_eq(again->key(), first->key()), 1);
  EXPECT_EQ(readText(dir / "ca.pem"), certBefore);
  EXPECT_EQ(readText(dir / "ca-key.pem"), keyBefore);
  EXPECT_FALSE(fs::exists(dir / "ca.pem.tmp"));
}

TEST(CertificateAuthority, RenewsFromOneCalendarMonthBeforeItsEnd) {
  // Created 2020-01-31 12:00, it ends 2030-01-31 12:00; a month before is 2029-12-31 12:00.
  struct Case {
    Seconds loadedAt;
    bool renewed;
  };
  const Case cases[] = {{utc(2029, 12, 31, 11, 59, 59), false},
                        {utc(2029, 12, 31, 12, 0, 0), true},
                        {utc(2030, 1, 20), true},
                        {utc(2031, 1, 1), true}};
  for (const Case& c : cases) {
    test::TempFolder dir;
    auto old = mustLoad(dir.path(), "MY-PC", utc(2020, 1, 31));
    ASSERT_TRUE(old);
    const std::string oldKeyFile = readText(dir / "ca-key.pem");

    auto loaded = mustLoad(dir.path(), "MY-PC", c.loadedAt);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->der() != old->der(), c.renewed);
    EXPECT_EQ(readText(dir / "ca.pem") != old->pem(), c.renewed);
    EXPECT_EQ(readText(dir / "ca-key.pem") != oldKeyFile, c.renewed);
    EXPECT_EQ(readText(dir / "ca.pem"), loaded->pem());
  }
}

std::string pkcs8Pem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

TEST(CertificateAuthority, UnusableOrMismatchedFilesLeadToANewAuthority) {
  test::TempFolder other;
  auto stranger = mustLoad(other.path(), "OTHER", Clock::now());
  ASSERT_TRUE(stranger);
  const std::string strangerKey = readText(other / "ca-key.pem");

  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const CertificateAuthority& current)> spoil;
  };
  const Case cases[] = {
      {"certificate file not PEM",
       [](const fs::path& d, const CertificateAuthority&) {
         test::writeText(d / "ca.pem", "garbage\n");
       }},
      {"certificate file holding a key",
       [](const fs::path& d, const CertificateAuthority&) {
         fs::copy_file(d / "ca-key.pem", d / "ca.pem", fs::copy_options::overwrite_existing);
       }},
      {"key in PKCS #8 form",
       [](const fs::path& d, const CertificateAuthority& current) {
         test::writeText(d / "ca-key.pem", pkcs8Pem(current.key()));
       }},
      {"key file missing",
       [](const fs::path& d, const CertificateAuthority&) { fs::remove(d / "ca-key.pem"); }},
      {"key of another authority",
       [&](const fs::path& d, const CertificateAuthority&) {
         test::writeText(d / "ca-key.pem", strangerKey);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder dir;
    auto original = mustLoad(dir.path(), "MY-PC", Clock::now());
    ASSERT_TRUE(original);
    c.spoil(dir.path(), *original);

    auto renewed = mustLoad(dir.path(), "MY-PC", Clock::now());
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->der(), original->der());
    EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(renewed->certificate()), renewed->key()), 1);

    // The rewritten pair is whole again: the next start keeps it.
    auto next = mustLoad(dir.path(), "MY-PC", Clock::now());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->der(), renewed->der());
  }
}

TEST(CertificateAuthority, AnUnwritableFolderStillGivesAWorkingAuthority) {
  test::TempFolder dir;
  auto authority = mustLoad(dir / "missing", "MY-PC", Clock::now());
  ASSERT_TRUE(authority);
  EXPECT_FALSE(authority->der().empty());
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(CertificateAuthority, LongAndNonAsciiComputerNamesAreKeptWhole) {
  test::TempFolder dir;
  const std::string name = "ÇALIŞMA-" + std::string(55, 'X');  // a 63-byte host name
  auto authority = mustLoad(dir.path(), name, Clock::now());
  ASSERT_TRUE(authority);
  EXPECT_EQ(test::nameEntry(X509_get_subject_name(authority->certificate()), NID_commonName),
            "Ravo Yerel Sertifika (" + name + ")");
}

TEST(CertificateAuthority, LogLinesNeverCarryTheKey) {
  test::TempFolder dir;
  ASSERT_TRUE(openLogFile(dir / "ravo.log"));
  mustLoad(dir.path(), "MY-PC", Clock::now());
  const std::string firstKey = readText(dir / "ca-key.pem");
  // A key that does not match, then a folder that cannot be written: both are logged.
  test::TempFolder other;
  mustLoad(other.path(), "OTHER", Clock::now());
  fs::copy_file(other / "ca-key.pem", dir / "ca-key.pem", fs::copy_options::overwrite_existing);
  mustLoad(dir.path(), "MY-PC", Clock::now());
  mustLoad(dir / "missing", "MY-PC", Clock::now());

  const std::string log = readText(dir / "ravo.log");
  EXPECT_NE(log.find("ca-key.pem does not belong to ca.pem"), std::string::npos) << log;
  EXPECT_EQ(log.find("PRIVATE KEY"), std::string::npos) << log;
  for (const std::string& key :
       {firstKey, readText(other / "ca-key.pem"), readText(dir / "ca-key.pem")}) {
    std::istringstream lines(key);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("-----")) continue;
      EXPECT_EQ(log.find(line), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace ravo::tls
