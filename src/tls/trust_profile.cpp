#include "tls/trust_profile.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace ravo::tls {
namespace {

std::string base64(std::string_view bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  text.resize(static_cast<std::size_t>(written));
  return text;
}

}  // namespace

std::string xmlEsc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string fakeUUID(std::string_view serial, std::string_view suffix) {
  std::string joined(serial);
  joined += suffix;
  for (char& c : joined) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  std::replace(joined.begin(), joined.end(), ' ', '0');
  if (joined.size() < 32) joined.insert(0, 32 - joined.size(), '0');
  const std::string digits = joined.substr(joined.size() - 32);
  return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' +
         digits.substr(16, 4) + '-' + digits.substr(20);
}

std::string mobileConfigProfile(const CertificateAuthority& authority,
                                std::string_view computerName) {
  const std::string name = xmlEsc(computerName);
  const std::string& serial = authority.serialText();
  const std::string prefix(kProfileIdentifierPrefix);

  std::string p;
  p += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  p += "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
  p += "<plist version=\"1.0\"><dict>\n";
  p += "<key>PayloadContent</key><array><dict>\n";
  p += "<key>PayloadCertificateFileName</key><string>ravo-ca.cer</string>\n";
  p += "<key>PayloadContent</key><data>" + base64(authority.der()) + "</data>\n";
  p += "<key>PayloadDescription</key><string>Ravo yerel bağlantı sertifikası</string>\n";
  p += "<key>PayloadDisplayName</key><string>Ravo (" + name + ")</string>\n";
  p += "<key>PayloadIdentifier</key><string>" + prefix + ".ca." + serial + "</string>\n";
  p += "<key>PayloadType</key><string>com.apple.security.root</string>\n";
  p += "<key>PayloadUUID</key><string>" + fakeUUID(serial, "1") + "</string>\n";
  p += "<key>PayloadVersion</key><integer>1</integer>\n";
  p += "</dict></array>\n";
  p +=
      "<key>PayloadDescription</key><string>Telefon ile bu bilgisayar arasındaki Ravo bağlantısını "
      "şifreler. Yalnızca yerel ağda kullanılır.</string>\n";
  p += "<key>PayloadDisplayName</key><string>Ravo – " + name + "</string>\n";
  p += "<key>PayloadIdentifier</key><string>" + prefix + ".profile." + serial + "</string>\n";
  p += "<key>PayloadRemovalDisallowed</key><false/>\n";
  p += "<key>PayloadType</key><string>Configuration</string>\n";
  p += "<key>PayloadUUID</key><string>" + fakeUUID(serial, "2") + "</string>\n";
  p += "<key>PayloadVersion</key><integer>1</integer>\n";
  p += "</dict></plist>";
  return p;
}

}  // namespace ravo::tls
