// Five hundred small uploads at once, from two addresses: none lost, none twice, names unique.
#include <gtest/gtest.h>

#include <set>

#include "fault_support.hpp"

namespace ravo::test {
namespace {

TEST(ConcurrentUploads, FiveHundredAtOnceAreAllKeptOnceUnderUniqueNames) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  constexpr int kUploads = 500;
  // Two clients (the phone's address and loopback) of 250 parallel transfers each, below the
  // per-address connection limit.
  std::vector<std::unique_ptr<CurlProcess>> clients;
  for (int client = 0; client < 2; ++client) {
    std::string config;
    for (int i = client; i < kUploads; i += 2) {
      if (!config.empty()) config += "next\n";
      // Every fifth upload proposes the same name.
      const std::string name = i % 5 == 0 ? "same.txt" : "n" + std::to_string(i) + ".txt";
      const auto source = ravo.root() / "client" / std::to_string(i) / name;
      writeText(source, "upload " + std::to_string(i) + "\n" + patternBytes(i * 37 % 20000, i));
      // In each entry: "next" resets every option, a command-line --interface included.
      if (client == 0) config += "interface = \"" + std::string(kPhoneAddress) + "\"\n";
      config += "url = \"" + ravo.url("/api/upload?to=pc&k=") + RavoProcess::kToken + "\"\n";
      config += "form = \"f=@" + source.string() + "\"\noutput = \"/dev/null\"\n";
    }
    const auto configFile = ravo.root() / ("uploads" + std::to_string(client) + ".curl");
    writeText(configFile, config);
    std::vector<std::string> args{"--parallel", "--parallel-immediate", "--parallel-max", "250",
                                  "-K",         configFile.string()};
    clients.push_back(std::make_unique<CurlProcess>(ravo.root(), args));
  }
  for (auto& client : clients) client->wait();

  const CurlReply state = ravo.curl({ravo.keyed("/api/state")});
  const auto items = boost::json::parse(state.body).as_object()["items"].as_array();
  EXPECT_EQ(items.size(), static_cast<std::size_t>(kUploads));
  std::set<std::string> names;
  for (const auto& item : items) names.insert(std::string(item.at("name").as_string()));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kUploads)) << "names repeat";

  // Each file holds the upload it was made for, and each upload is there once.
  const fs::path incoming = ravo.saveDir() / "Gelenler";
  std::multiset<int> uploads;
  for (const auto& [name, size] : filesIn(incoming)) {
    EXPECT_TRUE(names.contains(name)) << name;
    const std::string text = readText(incoming / name);
    const int i = std::atoi(text.c_str() + std::string_view("upload ").size());
    uploads.insert(i);
    EXPECT_EQ(text, "upload " + std::to_string(i) + "\n" + patternBytes(i * 37 % 20000, i)) << name;
  }
  EXPECT_EQ(uploads.size(), static_cast<std::size_t>(kUploads));
  for (int i = 0; i < kUploads; ++i) EXPECT_EQ(uploads.count(i), 1u) << i;
}

}  // namespace
}  // namespace ravo::test
