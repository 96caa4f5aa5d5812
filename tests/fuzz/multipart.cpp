// The multipart reader over a body cut into fuzzer-chosen chunks and read in fuzzer-chosen
// sizes: the parts, their bytes and any error must be the same as when the body arrives in one
// piece, and no read may hand out more than asked for.
#include "http/multipart.hpp"
#include "fuzz/fuzz_input.hpp"
#include "support/fake_exchange.hpp"

using namespace ravo;

namespace {

struct Part {
  http::PartInfo info;
  std::string data;
  std::string error;
  bool operator==(const Part& o) const {
    return info.disposition == o.info.disposition && info.formName == o.info.formName &&
           info.fileName == o.info.fileName && info.contentType == o.info.contentType &&
           data == o.data && error == o.error;
  }
};

struct Parsed {
  std::vector<Part> parts;
  std::string error;
  bool operator==(const Parsed&) const = default;
};

// `sizes` gives chunk and read sizes in turn (each byte 1..256); empty means one chunk and
// large reads. With `skip`, part bodies are left for nextPart to pass over.
Parsed parse(std::string_view body, const std::string& boundary, std::string_view sizes,
             bool skip) {
  std::size_t turn = 0;
  auto nextSize = [&](std::size_t whole) -> std::size_t {
    if (sizes.empty()) return whole;
    return static_cast<unsigned char>(sizes[turn++ % sizes.size()]) + 1;
  };
  std::vector<std::string> chunks;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t n = std::min(nextSize(body.size()), body.size() - at);
    chunks.emplace_back(body.substr(at, n));
    at += n;
  }
  test::FakeExchange ex(test::makeRequest("POST", "/api/upload"), std::move(chunks));
  Parsed out;
  ex.run([&](test::FakeExchange& e) -> boost::asio::awaitable<void> {
    http::MultipartReader reader(e, boundary);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      http::NextPart next = co_await reader.nextPart();
      if (next.kind == http::NextPart::Kind::end) break;
      if (next.kind == http::NextPart::Kind::error) {
        out.error = next.error;
        break;
      }
      Part part{std::move(next.info), {}, {}};
      fuzz::check(part.info.fileName.find('/') == std::string::npos,
                  "file name is a last path element", part.info.fileName);
      while (!skip) {
        const std::size_t want = std::min(nextSize(buffer.size()), buffer.size());
        http::PartRead r = co_await reader.readPart(std::span(buffer.data(), want));
        fuzz::check(r.size <= want, "read within the buffer");
        if (!r.error.empty()) part.error = r.error;
        if (!r.error.empty() || r.size == 0) break;
        part.data.append(buffer.data(), r.size);
      }
      out.parts.push_back(std::move(part));
    }
  });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const http::FormBoundary boundary = http::formBoundary(in.line());
  const std::string_view sizes = in.line();
  const std::string_view body = in.rest();
  if (boundary.boundary.empty()) return 0;

  const Parsed whole = parse(body, boundary.boundary, {}, false);
  const Parsed cut = parse(body, boundary.boundary, sizes, false);
  fuzz::check(cut == whole, "chunking changes nothing", sizes);
  parse(body, boundary.boundary, sizes, true);
  return 0;
}
