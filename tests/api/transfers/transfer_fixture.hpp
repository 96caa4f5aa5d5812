/*
 * Lets a route test run a handler on real folders and a real history: a request and its body
 * chunks go in through call(), and the reply, the saved files and the history entries can then be
 * compared. The form helpers build the multipart bytes, with the same boundary that formType()
 * announces in the header. Handler, configuration, history and desktop meet in one context, so
 * what one call leaves behind is still there for the next call of the same test. Each test works
 * in its own temporary folder.
 */
#pragma once
// A program context for route tests: a temporary data and save folder, the history, the
// configuration, the type table of the system registry and a recording desktop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "api/context.hpp"
#include "api/handlers.hpp"
#include "desktop/fake/fake_desktop.hpp"
#include "http/type_table.hpp"
#include "support/fake_exchange.hpp"

namespace ravo::test {

class NoDelayedCall : public DelayedCall {
 public:
  // Drops the job instead of keeping it, so work the history puts off does not run during a test.
  void schedule(std::chrono::milliseconds, std::function<void()>) override {}
};

inline std::filesystem::path makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravo-transfers-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and it creates
  // the folder itself.
  return ::mkdtemp(pattern.data());
}

// One part of a multipart body: its headers (without the line breaks) and its bytes.
struct FormPart {
  std::string headers;
  std::string body;
};

inline FormPart field(std::string name, std::string value) {
  return {"Content-Disposition: form-data; name=\"" + name + "\"", std::move(value)};
}
inline FormPart filePart(std::string field, std::string name, std::string body,
                         std::string type = "") {
  std::string h =
      "Content-Disposition: form-data; name=\"" + field + "\"; filename=\"" + name + "\"";
  // The separating break goes in front, because headers must not end with one; multipartBody adds
  // the blank line.
  if (!type.empty()) h += "\r\nContent-Type: " + type;
  return {h, std::move(body)};
}

inline constexpr std::string_view kBoundary = "XyZzyBoundary42";

inline std::string multipartBody(const std::vector<FormPart>& parts) {
  std::string body;
  // The break after the body belongs to the next delimiter, so a body of "x" still reads as one
  // byte.
  for (const auto& p : parts)
    body += "--" + std::string(kBoundary) + "\r\n" + p.headers + "\r\n\r\n" + p.body + "\r\n";
  return body + "--" + std::string(kBoundary) + "--\r\n";
}

class TransferTest : public testing::Test {
 protected:
  TransferTest()
      : dir_(makeTempDir()),
        config_(dir_ / "data", dir_ / "downloads"),
        store_(dir_ / "data", std::make_unique<NoDelayedCall>()),
        ctx_{config_, store_, desktop_, "test-pc", "/usr/bin/ravo", net::localIPs, {}} {
    std::filesystem::create_directories(dir_ / "data");
    // Set directly and without load(), so token and save folder are known values.
    config_.update([&](Config& c) {
      c.Token = "abcdefghjkmn";
      c.SaveDir = (dir_ / "save").string();
    });
    http::initTypeTable("/etc/mime.types");
  }
  ~TransferTest() override {
    // Members are destroyed after this body, so the stores are still alive here. The error code
    // form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path incoming() const { return dir_ / "save" / "Gelenler"; }
  std::filesystem::path outgoing() const { return dir_ / "save" / "Giden"; }

  template <class Handler>
  FakeExchange call(Handler handler, http::Request request, std::vector<std::string> chunks = {},
                    http::error_code bodyError = {}) {
    FakeExchange ex(std::move(request), std::move(chunks), bodyError);
    ex.run([&](FakeExchange& e) { return handler(ctx_, e); });
    return ex;
  }

  static http::Request post(std::string target, std::string contentType,
                            std::string remoteIp = "10.213.7.2") {
    http::Request r = makeRequest("POST", std::move(target), std::move(remoteIp));
    if (!contentType.empty()) r.headers.add("Content-Type", contentType);
    return r;
  }
  static std::string formType() {
    return "multipart/form-data; boundary=" + std::string(kBoundary);
  }

  // Items newest first.
  std::vector<Item> items() { return store_.snapshot().items; }
  std::int64_t version() { return store_.snapshot().version; }

  // A missing folder gives an empty list, since the iterator then equals the end iterator. The
  // names are sorted because directory order is unspecified.
  static std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The order matters: dir_ is needed by both stores, and ctx_ comes last because it is built from
  // the members above it.
  std::filesystem::path dir_;
  ConfigStore config_;
  HistoryStore store_;
  FakeDesktop desktop_;
  api::Context ctx_;
};

}  // namespace ravo::test
