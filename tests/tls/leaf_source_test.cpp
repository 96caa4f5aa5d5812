#include "tls/leaf_source.hpp"

#include <gtest/gtest.h>

#include <barrier>
#include <mutex>
#include <thread>

#include "tls_test_support.hpp"

namespace ravo::tls {
namespace {

using test::ifIP;
using test::utc;

std::shared_ptr<const Leaf> leafOf(LeafSource& source) {
  auto leaf = source.getLeaf();
  EXPECT_TRUE(leaf) << (leaf ? "" : leaf.error().text);
  return leaf ? *leaf : nullptr;
}

class LeafSourceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    authority_ = *loadOrCreateCA(folder_->path(), "DESKTOP-Ab1", Clock::now());
  }
  static void TearDownTestSuite() {
    authority_.reset();
    delete folder_;
  }

  // A source whose addresses and clock the test sets.
  std::shared_ptr<LeafSource> source(std::string host = "MyHost",
                                     std::string computer = "DESKTOP-Ab1") {
    return std::make_shared<LeafSource>(
        authority_, std::move(host), std::move(computer),
        [this] {
          std::lock_guard lock(mutex_);
          return addresses_;
        },
        [this] {
          std::lock_guard lock(mutex_);
          return Clock::time_point(now_);
        });
  }
  void setAddresses(std::vector<net::IfIP> list) {
    std::lock_guard lock(mutex_);
    addresses_ = std::move(list);
  }
  void setNow(Seconds now) {
    std::lock_guard lock(mutex_);
    now_ = now;
  }

  static inline test::TempFolder* folder_ = nullptr;
  static inline std::shared_ptr<const CertificateAuthority> authority_;

  std::mutex mutex_;
  std::vector<net::IfIP> addresses_{ifIP({192, 168, 1, 20}), ifIP({10, 0, 0, 5}, 8)};
  Seconds now_ = utc(2026, 12, 30, 9);
};

TEST_F(LeafSourceTest, LeafNamesEveryWayToReachThePc) {
  auto leaf = source()->getLeaf();
  ASSERT_TRUE(leaf) << leaf.error().text;
  X509* cert = (*leaf)->certificate.get();
  X509* ca = authority_->certificate();

  EXPECT_EQ(test::nameEntry(X509_get_subject_name(cert), NID_commonName), "MyHost.local");
  EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(ca)), 0);
  EXPECT_EQ(ASN1_OCTET_STRING_cmp(X509_get0_authority_key_id(cert), X509_get0_subject_key_id(ca)),
            0);
  EXPECT_EQ(test::altNames(cert),
            (std::vector<std::string>{"DNS:MyHost.local", "DNS:localhost", "DNS:desktop-ab1.local",
                                      "IP:127.0.0.1", "IP:192.168.1.20", "IP:10.0.0.5"}));
  EXPECT_EQ(X509_get_key_usage(cert), std::uint32_t{KU_DIGITAL_SIGNATURE});
  EXPECT_EQ(X509_get_extended_key_usage(cert), std::uint32_t{XKU_SSL_SERVER});
  EXPECT_FALSE(X509_get_extension_flags(cert) & EXFLAG_CA);

  EXPECT_EQ(test::secondsOf(X509_get0_notBefore(cert)), utc(2026, 12, 30, 8));
  EXPECT_EQ(test::secondsOf(X509_get0_notAfter(cert)),
            utc(2026, 12, 30, 9) + std::chrono::seconds(69'120'000));
  EXPECT_EQ((*leaf)->notAfter, test::secondsOf(X509_get0_notAfter(cert)));

  std::uint64_t serial = 0;
  ASSERT_EQ(ASN1_INTEGER_get_uint64(&serial, X509_get0_serialNumber(cert)), 1);
  EXPECT_LT(serial, std::uint64_t{1} << 62);
  EXPECT_EQ(X509_get_signature_nid(cert), NID_ecdsa_with_SHA256);
  EXPECT_EQ(X509_verify(cert, authority_->key()), 1);

  EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(cert), (*leaf)->key.get()), 1);
  EXPECT_NE(EVP_PKEY_eq((*leaf)->key.get(), authority_->key()), 1);
  ASSERT_EQ(sk_X509_num((*leaf)->chain.get()), 1);
  EXPECT_EQ(X509_cmp(sk_X509_value((*leaf)->chain.get(), 0), ca), 0);
}

TEST_F(LeafSourceTest, DnsNamesSkipWhatACertificateCannotCarry) {
  struct Case {
    const char* host;
    const char* computer;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"ravo", "", {"ravo.local", "localhost"}},
      {"Ravo", "PC-1", {"Ravo.local", "localhost", "pc-1.local"}},
      {"ravo", "ÇALIŞMA-PC", {"ravo.local", "localhost"}},
      {"çay", "PC", {"localhost", "pc.local"}},
  };
  for (const Case& c : cases) EXPECT_EQ(leafDnsNames(c.host, c.computer), c.expected) << c.computer;

  // With neither a computer name nor LAN addresses the leaf still names the loopback ways in.
  setAddresses({});
  auto leaf = source("ravo", "")->getLeaf();
  ASSERT_TRUE(leaf);
  EXPECT_EQ(test::altNames((*leaf)->certificate.get()),
            (std::vector<std::string>{"DNS:ravo.local", "DNS:localhost", "IP:127.0.0.1"}));
}

TEST_F(LeafSourceTest, CacheRenewsOnAddressChangeAndNearTheEnd) {
  auto leaves = source();
  auto first = leafOf(*leaves);
  EXPECT_EQ(leafOf(*leaves), first);

  setAddresses({ifIP({192, 168, 7, 3})});
  auto moved = leafOf(*leaves);
  EXPECT_NE(moved, first);
  EXPECT_EQ(test::altNames(moved->certificate.get()).back(), "IP:192.168.7.3");
  EXPECT_EQ(leafOf(*leaves), moved);

  // The same address on a wider network is another signature, hence another leaf.
  setAddresses({ifIP({192, 168, 7, 3}, 16)});
  auto widened = leafOf(*leaves);
  EXPECT_NE(widened, moved);

  setNow(widened->notAfter - std::chrono::days(7) - std::chrono::seconds(1));
  EXPECT_EQ(leafOf(*leaves), widened);
  setNow(widened->notAfter - std::chrono::days(7));
  auto late = leafOf(*leaves);
  EXPECT_NE(late, widened);
  EXPECT_EQ(leafOf(*leaves), late);
}

TEST_F(LeafSourceTest, ConcurrentCallersAfterAChangeShareOneNewLeaf) {
  constexpr int kCallers = 16;
  std::barrier allListed(kCallers);
  // Every caller has its address list before any takes the leaf lock.
  auto leaves = std::make_shared<LeafSource>(
      authority_, "MyHost", "DESKTOP-Ab1",
      [&] {
        allListed.arrive_and_wait();
        std::lock_guard lock(mutex_);
        return addresses_;
      },
      [] { return Clock::now(); });

  std::shared_ptr<const Leaf> previous;
  for (auto round : {std::vector{ifIP({192, 168, 1, 20})}, std::vector{ifIP({172, 16, 0, 9})}}) {
    setAddresses(round);
    std::vector<std::shared_ptr<const Leaf>> got(kCallers);
    {
      std::vector<std::jthread> callers;
      for (int i = 0; i < kCallers; ++i) callers.emplace_back([&, i] { got[i] = leafOf(*leaves); });
    }
    for (const auto& leaf : got) EXPECT_EQ(leaf, got.front());
    EXPECT_NE(got.front(), previous);
    EXPECT_EQ(test::altNames(got.front()->certificate.get()).back(), "IP:" + round.front().IP);
    previous = got.front();
  }
}

}  // namespace
}  // namespace ravo::tls
