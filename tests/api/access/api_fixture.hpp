#pragma once
// A context for route handlers with real configuration and history in a temporary folder and a
// recording desktop, and a way to run a route through the full router.
#include <boost/asio/io_context.hpp>

#include "api/context.hpp"
#include "api/routes.hpp"
#include "desktop/fake/fake_desktop.hpp"
#include "support/fake_exchange.hpp"
#include "support/temp_folder.hpp"

namespace ravo::test {

inline constexpr std::string_view kKey = "abcdefghjkmn";
inline constexpr std::string_view kPhone = "10.213.7.2";

class ApiFixture {
 public:
  ApiFixture()
      : config_(folder_.path() / "data", folder_.path() / "downloads"),
        store_(folder_.path() / "data", nullptr) {
    std::filesystem::create_directories(folder_.path() / "data");
    writeText(folder_.path() / "data" / "config.json",
              R"({"token": ")" + std::string(kKey) + R"(", "port": 18775})");
    config_.load();
    mux_ = api::newMux(ctx_);
  }

  // Runs one request through the router to its end.
  FakeExchange request(std::string method, std::string target, std::string remoteIp = "127.0.0.1",
                       std::vector<std::pair<std::string, std::string>> headers = {}) {
    auto r = makeRequest(std::move(method), std::move(target), std::move(remoteIp));
    for (auto& [name, value] : headers) r.headers.add(name, value);
    if (auto host = r.headers.find("Host")) r.host = std::string(*host);
    FakeExchange ex(std::move(r));
    ex.run([this](http::Exchange& e) { return mux_.serve(e); });
    return ex;
  }

  http::Router& mux() { return mux_; }
  ConfigStore& config() { return config_; }
  HistoryStore& store() { return store_; }
  FakeDesktop& desktop() { return desktop_; }
  api::Context& ctx() { return ctx_; }

 private:
  TempFolder folder_;
  ConfigStore config_;
  HistoryStore store_;
  FakeDesktop desktop_;
  api::Context ctx_{config_,
                    store_,
                    desktop_,
                    "pc-name",
                    "/opt/ravo/ravo",
                    [] { return std::vector<net::IfIP>{{.Name = "wlan0", .IP = "192.168.1.20"}}; },
                    {}};
  http::Router mux_;
};

}  // namespace ravo::test
