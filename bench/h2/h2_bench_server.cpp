// The HTTPS listener under load: serves files from a folder and stores uploads in it, with a
// certificate and key from PEM files, so that the same clients can be pointed at it and at
// another server holding the same certificate.
//
// usage: h2_bench_server PORT CERT_PEM KEY_PEM FOLDER [THREADS]
//   GET  /<name>   the file FOLDER/<name>
//   PUT  /<name>   the body written to FOLDER/<name>.upload, answered with its length
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

#include "http/reply.hpp"
#include "http/tls_server.hpp"

namespace asio = boost::asio;
using ravo::http::error_code;
using ravo::http::Exchange;

namespace {

std::filesystem::path folder;

asio::awaitable<void> handleUpload(Exchange& ex, const std::filesystem::path& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) co_return co_await ravo::http::replyError(ex, 500, "cannot create the file");
  std::vector<char> buffer(256 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    const auto r = co_await ex.readBody(buffer);
    if (r.error) {
      std::fclose(out);
      co_return co_await ravo::http::replyError(ex, 400, r.error.message());
    }
    if (r.size == 0) break;
    std::fwrite(buffer.data(), 1, r.size, out);
    total += r.size;
  }
  std::fclose(out);
  co_await ravo::http::reply(ex, 200, std::to_string(total) + "\n");
}

asio::awaitable<void> handle(Exchange& ex) {
  const std::string name = std::filesystem::path(ex.request().path).filename().string();
  if (name.empty()) co_return co_await ravo::http::reply(ex, 200, "ok\n");
  if (ex.request().method == "PUT")
    co_return co_await handleUpload(ex, folder / (name + ".upload"));
  ravo::ReadOnlyFile file;
  ravo::FileStatus status;
  if (file.open(folder / name) || file.status(status))
    co_return co_await ravo::http::replyError(ex, 404, "not found");
  // g++ 12 miscompiles co_await inside a condition: await into a variable first.
  error_code ec = co_await ex.writeHead(200, status.size);
  if (!ec) ec = co_await ex.writeFile(file, 0, status.size);
  if (!ec) co_await ex.finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: h2_bench_server PORT CERT_PEM KEY_PEM FOLDER [THREADS]\n";
    return 2;
  }
  const auto port = static_cast<std::uint16_t>(std::stoi(argv[1]));
  const std::string certFile = argv[2];
  const std::string keyFile = argv[3];
  folder = argv[4];
  const int threads = argc > 5 ? std::stoi(argv[5]) : 1;

  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(
      io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  auto setup = [&](SSL_CTX* ctx) -> error_code {
    if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
      return make_error_code(boost::system::errc::invalid_argument);
    }
    return {};
  };
  asio::co_spawn(io, ravo::http::serveHttps(std::move(acceptor), handle, {}, setup),
                 [](std::exception_ptr, error_code ec) {
                   std::cerr << "serving ended: " << ec.message() << "\n";
                 });
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&] { io.run(); });
  io.run();
  for (auto& t : pool) t.join();
  return 0;
}
