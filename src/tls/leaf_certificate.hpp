#pragma once
// The HTTPS listener's server certificate (the leaf), signed by the authority and naming every
// way a phone may address the PC.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/lan_addresses.hpp"
#include "tls/cert_time.hpp"
#include "tls/certificate_authority.hpp"
#include "tls/openssl_handles.hpp"
#include "tls/result.hpp"

namespace ravo::tls {

// 800 days.
inline constexpr std::chrono::seconds kLeafLifetime{69'120'000};

struct Leaf {
  X509Ptr certificate;
  EvpPkeyPtr key;
  X509StackPtr chain;  // sent after the leaf: the authority's certificate
  Seconds notAfter;
};

struct LeafNames {
  std::string host;          // the configured name; the leaf is for host + ".local"
  std::string computerName;  // "" when it cannot be read
  std::vector<net::IfIP> addresses;
};

// host + ".local", "localhost", then the lower-cased computer name + ".local" when there is one.
// Names that a certificate cannot carry (anything beyond ASCII) are left out, so an unusual
// computer name costs only its own entry and not the whole leaf.
std::vector<std::string> leafDnsNames(std::string_view host, std::string_view computerName);

// A new key and a leaf for `names`, valid from an hour before `now` for 800 days: subject
// host + ".local", DNS names as above, IP addresses 127.0.0.1 and then `addresses` in order,
// server authentication only.
Result<std::shared_ptr<const Leaf>> makeLeaf(const CertificateAuthority& authority,
                                             const LeafNames& names, Seconds now);

}  // namespace ravo::tls
