// A 64 MiB file part read through the multipart reader into a 512 KiB buffer (the file pool's),
// from an exchange that hands out 64 KiB per read, as a session's parser does: the reader's own
// cost per byte, without sockets, TLS or the disk.
#include <benchmark/benchmark.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "http/multipart.hpp"

namespace {

namespace asio = boost::asio;
using namespace ravo;

const std::string kBoundary = "------------------------benchboundary0123";
constexpr std::size_t kPartSize = 64 << 20;
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kCallerBuffer = 512 * 1024;

// One file part between an opening and a closing boundary line. The CRLF before the closing
// boundary belongs to the delimiter and not to the part, so the part is exactly kPartSize bytes
// long.
std::string makeBody() {
  std::string body = "--" + kBoundary +
                     "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n\r\n";
  // The fixed seed gives the same bytes on every run, which keeps results comparable.
  std::mt19937_64 random(1);
  const std::size_t start = body.size();
  body.resize(start + kPartSize);
  // Fills eight bytes at a time; kPartSize must stay a multiple of 8, or the last few bytes would
  // remain zero.
  for (std::size_t i = start; i + 8 <= body.size(); i += 8) {
    const std::uint64_t v = random();
    std::memcpy(body.data() + i, &v, 8);
  }
  body += "\r\n--" + kBoundary + "--\r\n";
  return body;
}

// Holds only a view, so the body must outlive the exchange. Reading consumes the view, which makes
// an exchange good for one pass; the write methods succeed without doing anything.
class MemoryExchange final : public http::Exchange {
 public:
  explicit MemoryExchange(std::string_view body) : rest_(body) {}
  asio::awaitable<http::BodyRead> readBody(std::span<char> out) override {
    // Once the view is used up this is 0, and a size of 0 without an error tells the reader that
    // the body has ended.
    const std::size_t n = std::min({out.size(), rest_.size(), kReadSize});
    std::memcpy(out.data(), rest_.data(), n);
    rest_.remove_prefix(n);
    co_return http::BodyRead{n, {}};
  }
  asio::awaitable<http::error_code> writeHead(int, std::optional<std::uint64_t>) override {
    co_return http::error_code{};
  }
  asio::awaitable<http::error_code> writeBody(std::span<const char>) override {
    co_return http::error_code{};
  }
  asio::awaitable<http::error_code> writeFile(const ReadOnlyFile&, std::uint64_t,
                                              std::uint64_t) override {
    co_return http::error_code{};
  }
  asio::awaitable<http::error_code> finish() override { co_return http::error_code{}; }
  bool cancelled() const override { return false; }

 private:
  std::string_view rest_;
};

// Returns the size of the first part, or 0 when there is none. A read error just ends the loop, so
// it shows up as a total that is too small.
asio::awaitable<std::size_t> readWholePart(http::Exchange& ex, std::vector<char>& buffer) {
  http::MultipartReader reader(ex, kBoundary);
  std::size_t total = 0;
  const http::NextPart part = co_await reader.nextPart();
  if (part.kind != http::NextPart::Kind::part) co_return 0;
  for (;;) {
    const http::PartRead r = co_await reader.readPart(buffer);
    if (!r.error.empty() || r.size == 0) break;
    total += r.size;
  }
  co_return total;
}

void BM_LargePart(benchmark::State& state) {
  const std::string body = makeBody();
  std::vector<char> buffer(kCallerBuffer);
  for (auto _ : state) {
    // Exchange and context are new in each iteration because the previous pass used them up; the
    // body and the buffer are shared, so building them is not timed.
    MemoryExchange ex(body);
    asio::io_context io;
    std::size_t total = 0;
    // co_spawn only queues the coroutine; run() drives it to its end, so `total` is set before the
    // check below. An exception arrives with n = 0 and fails that check too.
    asio::co_spawn(io, readWholePart(ex, buffer),
                   [&](std::exception_ptr, std::size_t n) { total = n; });
    io.run();
    if (total != kPartSize) state.SkipWithError("the part came out wrong");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPartSize));
}
BENCHMARK(BM_LargePart)->Unit(benchmark::kMillisecond);

}  // namespace
