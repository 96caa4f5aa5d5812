#include "tls/trust_profile.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "tls/x509_fields.hpp"
#include "tls_test_support.hpp"

namespace ravo::tls {
namespace {

TEST(TrustProfile, FakeUuidPadsUpperCasesAndCuts) {
  struct Case {
    const char* serial;
    const char* suffix;
    const char* expected;
  };
  const Case cases[] = {
      {"1A2B", "1", "00000000-0000-0000-0000-00000001A2B1"},
      {"3FFFFFFFFFFFFFFF", "2", "00000000-0000-0003-FFFF-FFFFFFFFFFF2"},
      {"abc", "1", "00000000-0000-0000-0000-00000000ABC1"},
      {"a b", "1", "00000000-0000-0000-0000-00000000A0B1"},
      {"", "", "00000000-0000-0000-0000-000000000000"},
      {"0123456789ABCDEF0123456789ABCDEF", "9", "12345678-9ABC-DEF0-1234-56789ABCDEF9"},
  };
  for (const Case& c : cases) EXPECT_EQ(fakeUUID(c.serial, c.suffix), c.expected) << c.serial;
}

TEST(TrustProfile, XmlEscapeCoversMarkupButNotQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"MY-PC", "MY-PC"},
      {"Ev & Ofis <PC>", "Ev &amp; Ofis &lt;PC&gt;"},
      {"\"Ali'nin\" PC", "\"Ali'nin\" PC"},
      {"&amp;", "&amp;amp;"},
      {"Çalışma Masası", "Çalışma Masası"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(xmlEsc(text), expected);
}

TEST(TrustProfile, SerialTextIsUpperHexWithoutLeadingZeros) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},     {1, "1"},       {0x0ABC, "ABC"},
      {0xF0, "F0"}, {0x100, "100"}, {(std::uint64_t{1} << 62) - 1, "3FFFFFFFFFFFFFFF"},
  };
  for (const auto& [value, expected] : cases) {
    std::unique_ptr<ASN1_INTEGER, OpensslDeleter<ASN1_INTEGER_free>> serial(ASN1_INTEGER_new());
    ASN1_INTEGER_set_uint64(serial.get(), value);
    EXPECT_EQ(serialText(serial.get()), expected);
  }
}

std::string base64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  text.resize(static_cast<std::size_t>(EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(text.data()),
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()))));
  return text;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class TrustProfileTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    authority_ = *loadOrCreateCA(folder_->path(), "MY-PC", Clock::now());
  }
  static void TearDownTestSuite() {
    authority_.reset();
    delete folder_;
  }
  static inline test::TempFolder* folder_ = nullptr;
  static inline std::shared_ptr<const CertificateAuthority> authority_;
};

TEST_F(TrustProfileTest, ProfileHasTheExactLayout) {
  constexpr std::string_view kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>PayloadContent</key><array><dict>
<key>PayloadCertificateFileName</key><string>ravo-ca.cer</string>
<key>PayloadContent</key><data>@CERT@</data>
<key>PayloadDescription</key><string>Ravo yerel bağlantı sertifikası</string>
<key>PayloadDisplayName</key><string>Ravo (@NAME@)</string>
<key>PayloadIdentifier</key><string>local.ravo.ca.@SERIAL@</string>
<key>PayloadType</key><string>com.apple.security.root</string>
<key>PayloadUUID</key><string>@UUID1@</string>
<key>PayloadVersion</key><integer>1</integer>
</dict></array>
<key>PayloadDescription</key><string>Telefon ile bu bilgisayar arasındaki Ravo bağlantısını şifreler. Yalnızca yerel ağda kullanılır.</string>
<key>PayloadDisplayName</key><string>Ravo – @NAME@</string>
<key>PayloadIdentifier</key><string>local.ravo.profile.@SERIAL@</string>
<key>PayloadRemovalDisallowed</key><false/>
<key>PayloadType</key><string>Configuration</string>
<key>PayloadUUID</key><string>@UUID2@</string>
<key>PayloadVersion</key><integer>1</integer>
</dict></plist>)";
  const std::string serial = authority_->serialText();
  std::string layout = replaceAll(std::string(kLayout), "@CERT@", base64(authority_->der()));
  layout = replaceAll(layout, "@SERIAL@", serial);
  layout = replaceAll(layout, "@UUID1@", fakeUUID(serial, "1"));
  layout = replaceAll(layout, "@UUID2@", fakeUUID(serial, "2"));

  const std::pair<const char*, const char*> names[] = {
      {"MY-PC", "MY-PC"}, {"", ""}, {"A&B <C> \"D\"", "A&amp;B &lt;C&gt; \"D\""}};
  for (const auto& [computer, shown] : names)
    EXPECT_EQ(mobileConfigProfile(*authority_, computer), replaceAll(layout, "@NAME@", shown))
        << computer;
}

TEST_F(TrustProfileTest, ProfileReadsAsAPropertyListCarryingCaPem) {
  const std::filesystem::path profile = *folder_ / "Ravo.mobileconfig";
  test::writeText(profile, mobileConfigProfile(*authority_, "Ev & \"Ofis\" <PC>"));
  const std::string script = R"(
import plistlib, ssl, sys
p = plistlib.load(open(sys.argv[1], 'rb'))
der = ssl.PEM_cert_to_DER_cert(open(sys.argv[2]).read())
serial = sys.argv[3]
c = p['PayloadContent'][0]
assert list(p) == ['PayloadContent', 'PayloadDescription', 'PayloadDisplayName', 'PayloadIdentifier',
  'PayloadRemovalDisallowed', 'PayloadType', 'PayloadUUID', 'PayloadVersion'], list(p)
assert list(c) == ['PayloadCertificateFileName', 'PayloadContent', 'PayloadDescription',
  'PayloadDisplayName', 'PayloadIdentifier', 'PayloadType', 'PayloadUUID', 'PayloadVersion'], list(c)
assert len(p['PayloadContent']) == 1
assert c['PayloadContent'] == der
assert c['PayloadType'] == 'com.apple.security.root'
assert c['PayloadDisplayName'] == 'Ravo (Ev & "Ofis" <PC>)', c['PayloadDisplayName']
assert p['PayloadDisplayName'] == 'Ravo \u2013 Ev & "Ofis" <PC>', p['PayloadDisplayName']
assert c['PayloadIdentifier'] == 'local.ravo.ca.' + serial
assert p['PayloadIdentifier'] == 'local.ravo.profile.' + serial
assert c['PayloadUUID'].replace('-', '').endswith(serial + '1')
assert p['PayloadUUID'].replace('-', '').endswith(serial + '2')
assert p['PayloadRemovalDisallowed'] is False and p['PayloadType'] == 'Configuration'
assert p['PayloadVersion'] == 1 and c['PayloadVersion'] == 1
print('ok')
)";
  test::writeText(*folder_ / "check_profile.py", script);
  const test::CommandOutput out = test::runCommand(
      "python3 " + (*folder_ / "check_profile.py").string() + " " + profile.string() + " " +
      (*folder_ / "ca.pem").string() + " " + authority_->serialText());
  EXPECT_EQ(out.status, 0) << out.text;
  EXPECT_EQ(out.text, "ok\n");
}

}  // namespace
}  // namespace ravo::tls
