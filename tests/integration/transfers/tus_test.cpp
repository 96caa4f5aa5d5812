// Resumable uploads against the real program with curl: every status of the protocol, a restart
// between PATCHes and a crash in the middle of one, and the file arriving byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "support/ravo_process.hpp"
#include "support/test_bytes.hpp"
#include "util/base64.hpp"
#include "util/digest.hpp"

namespace ravo::test {
namespace {

using namespace std::chrono_literals;

// Speaks the tus protocol through curl for the tests below. It holds a reference, so the program
// object must outlive it; the address is asked for on each call, so one `Tus` serves across
// restarts. Upload addresses are paths without a host, which lets the same upload be reached over
// either transport.
class Tus {
 public:
  explicit Tus(RavoProcess& ravo) : ravo_(ravo) {}

  // `base` (scheme, host and port) is the program's plain HTTP/1.1 address unless given.
  CurlReply call(std::string method, std::string path, std::vector<std::string> extra = {},
                 std::string base = {}) {
    // Each call carries the key and the protocol version. Tests that need a request without one of
    // them use `ravo.curl` directly.
    std::vector<std::string> args{"-X", std::move(method),
                                  "-H", std::string("X-Ravo-Key: ") + RavoProcess::kToken,
                                  "-H", "Tus-Resumable: 1.0.0"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(base.empty() ? ravo_.url(path) : base + path);
    return ravo_.curl(args);
  }

  // Creates an upload; its address, or "" when refused.
  std::string create(std::int64_t length, const std::string& name) {
    // Upload-Metadata is a comma-separated list of names, each followed by its value in base64, so
    // a file name with spaces or non-ASCII letters passes through a header. `to` is given because
    // these requests come from loopback.
    auto reply =
        call("POST", "/api/tus/",
             {"-H", "Upload-Length: " + std::to_string(length), "-H",
              "Upload-Metadata: filename " + encodeBase64(name) + ",to " + encodeBase64("pc")});
    return reply.status == 201 ? field(reply, "Location") : "";
  }

  CurlReply patch(const std::string& at, std::int64_t offset, const std::filesystem::path& chunk,
                  std::vector<std::string> extra = {}, std::string base = {}) {
    // curl gives `--data-binary` a form content type by default, so the one tus requires is set
    // here. The `@` form sends the file's bytes unchanged, line ends included.
    extra.insert(extra.end(), {"-H", "Content-Type: application/offset+octet-stream", "-H",
                               "Upload-Offset: " + std::to_string(offset), "--data-binary",
                               "@" + chunk.string()});
    return call("PATCH", at, extra, std::move(base));
  }

  // The offset the program has recorded, or -1 for any status but 200. `-I` is needed besides the
  // HEAD method, as curl would otherwise wait for a body that does not come.
  std::int64_t offset(const std::string& at) {
    const auto reply = call("HEAD", at, {"-I"});
    return reply.status == 200 ? std::stoll(field(reply, "Upload-Offset")) : -1;
  }

  // A header's value, or "" when absent. The search is case-sensitive and takes the first match.
  // HTTP/2 carries header names in lower case, so the callers use it on replies over plain
  // HTTP/1.1.
  static std::string field(const CurlReply& reply, std::string_view name) {
    const auto at = reply.headers.find(std::string(name) + ": ");
    if (at == std::string::npos) return "";
    // Skips the name and the two characters of ": ".
    const auto start = at + name.size() + 2;
    return reply.headers.substr(start, reply.headers.find("\r\n", start) - start);
  }

 private:
  RavoProcess& ravo_;
};

TEST(Tus, StatusesOfTheProtocol) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start());
  Tus tus(ravo);
  auto options = tus.call("OPTIONS", "/api/tus/");
  EXPECT_EQ(options.status, 204);
  EXPECT_TRUE(options.hasHeader("Tus-Version: 1.0.0"));
  EXPECT_TRUE(options.hasHeader("Tus-Extension: creation,termination,checksum,expiration"));
  EXPECT_TRUE(options.hasHeader("Tus-Checksum-Algorithm: sha256,sha1"));
  const std::int64_t maxSize = std::stoll(Tus::field(options, "Tus-Max-Size"));

  // The key is there but Tus-Resumable is not, so the version check is what answers.
  EXPECT_EQ(ravo.curl({"-X", "POST", "-H", "Upload-Length: 1", ravo.keyed("/api/tus/")}).status,
            412);
  // A length that is no number and a missing length are both refused.
  EXPECT_EQ(tus.call("POST", "/api/tus/", {"-H", "Upload-Length: x"}).status, 400);
  EXPECT_EQ(tus.call("POST", "/api/tus/").status, 400);
  // Far beyond: the free space moves while other programs write.
  const std::int64_t huge = maxSize + (std::int64_t{1} << 40);
  const auto tooBig =
      tus.call("POST", "/api/tus/", {"-H", "Upload-Length: " + std::to_string(huge)});
  EXPECT_EQ(tooBig.status, 413);
  EXPECT_TRUE(tooBig.body.starts_with("yer yok: " + std::to_string(huge) + " gerekiyor, "))
      << tooBig.body;
  // The reverse of the 412 case: the protocol version is given and the key is not.
  EXPECT_EQ(ravo.curl({"-X", "POST", "-H", "Tus-Resumable: 1.0.0", "-H", "Upload-Length: 1",
                       ravo.url("/api/tus/")})
                .status,
            401);

  const std::string at = tus.create(4, "a.txt");
  ASSERT_TRUE(at.starts_with("/api/tus/")) << at;
  writeText(ravo.root() / "ab", "ab");
  // Written out instead of calling `patch`, which would set the right content type. curl's default
  // form type is what gets refused.
  auto wrongType =
      tus.call("PATCH", at,
               {"-H", "Upload-Offset: 0", "--data-binary", "@" + (ravo.root() / "ab").string()});
  EXPECT_EQ(wrongType.status, 415);
  // Nothing has been received yet, so a chunk that claims to start at 1 does not fit the recorded
  // offset 0.
  EXPECT_EQ(tus.patch(at, 1, ravo.root() / "ab").status, 409);
  // 32 bytes is the right size for a SHA-256, so the header is well formed and the refusal comes
  // from comparing it with the chunk.
  const auto bad =
      tus.patch(at, 0, ravo.root() / "ab",
                {"-H", "Upload-Checksum: sha256 " + encodeBase64(std::string(32, 'x'))});
  EXPECT_EQ(bad.status, 460);
  EXPECT_EQ(tus.offset(at), 0) << "a refused chunk leaves nothing behind";
  // The same chunk at the same offset, now with its true SHA-1, is accepted: that works only if
  // the refused one did not move the offset. Two bytes from 0 give the new offset 2.
  const auto good = tus.patch(at, 0, ravo.root() / "ab", {"-H", "Upload-Checksum: sha1 " + [] {
                                                            Digest d(Digest::Algorithm::sha1);
                                                            d.update(std::string_view("ab"));
                                                            return encodeBase64(d.raw());
                                                          }()});
  EXPECT_EQ(good.status, 204);
  EXPECT_TRUE(good.hasHeader("Upload-Offset: 2"));
  EXPECT_FALSE(Tus::field(good, "Upload-Expires").empty());
  // Two of four bytes have arrived, so this ends an unfinished upload. Its address then stops
  // answering, which `offset` reports as -1.
  EXPECT_EQ(tus.call("DELETE", at).status, 204);
  EXPECT_EQ(tus.offset(at), -1);
  EXPECT_EQ(tus.call("HEAD", "/api/tus/nothing", {"-I"}).status, 404);
  // An upload that was not completed does not appear among the items.
  EXPECT_NE(ravo.curl({ravo.keyed("/api/state")}).body.find("\"items\":[]"), std::string::npos);
  std::size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(ravo.saveDir() / "Gelenler")) {
    (void)e;
    ++left;
  }
  EXPECT_EQ(left, 0u) << "termination removes the partial file";

  // At most 64 unfinished uploads at a time.
  for (int i = 0; i < 64; ++i) ASSERT_FALSE(tus.create(1, "x").empty()) << i;
  EXPECT_EQ(tus.call("POST", "/api/tus/", {"-H", "Upload-Length: 1"}).status, 429);
}

// A restart between PATCHes and a crash during one: the upload goes on from the durable offset
// and the file that arrives is the file that was sent, with its SHA-256 in the history.
TEST(Tus, SurvivesARestartAndACrash) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start());
  Tus tus(ravo);
  // 6 MiB: the first 2 go in whole before the restart, the other 4 are in transit at the crash.
  const std::string original = randomBytes(6 << 20);
  const std::string at = tus.create(static_cast<std::int64_t>(original.size()), "Tatil ö.mp4");
  ASSERT_FALSE(at.empty());
  // Writes `n` bytes of the original from `from` to a file named after the offset. If the upload
  // resumes at 2 MiB, the file of the cut PATCH is written again, which is why that curl must have
  // ended first.
  auto chunkFile = [&](std::int64_t from, std::int64_t n) {
    const auto file = ravo.root() / ("chunk" + std::to_string(from));
    writeText(file, original.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(n)));
    return file;
  };
  EXPECT_EQ(tus.patch(at, 0, chunkFile(0, 2 << 20)).status, 204);

  // A clean stop and start between chunks must lose nothing of a chunk that was answered with 204.
  EXPECT_EQ(ravo.stop(), 0);
  ASSERT_TRUE(ravo.start());
  EXPECT_EQ(tus.offset(at), 2 << 20);

  // A PATCH cut by a crash: whatever it confirmed is what counts after the restart.
  const auto slow = chunkFile(2 << 20, 4 << 20);
  // curl blocks until its transfer ends, so it runs in a thread while this one brings the program
  // down. At 1 MiB a second the 4 MiB need about four seconds, so a crash after 1.5 falls in the
  // middle. The reply is ignored, as the connection breaks.
  std::thread patch([&] { tus.patch(at, 2 << 20, slow, {"--limit-rate", "1M"}); });
  std::this_thread::sleep_for(1500ms);
  ravo.crash();
  // Joined before the restart, so the old curl is finished before the next requests.
  patch.join();
  ASSERT_TRUE(ravo.start());
  const std::int64_t resumed = tus.offset(at);
  // The confirmed 2 MiB are the lower bound; how much of the cut chunk survives is left open.
  // Below the full size, there is still something to send.
  EXPECT_GE(resumed, 2 << 20);
  EXPECT_LT(resumed, static_cast<std::int64_t>(original.size()));
  const auto rest = tus.patch(
      at, resumed, chunkFile(resumed, static_cast<std::int64_t>(original.size()) - resumed));
  EXPECT_EQ(rest.status, 204);

  const auto arrived = ravo.saveDir() / "Gelenler" / "Tatil ö.mp4";
  EXPECT_EQ(readText(arrived), original);
  EXPECT_EQ(tus.offset(at), static_cast<std::int64_t>(original.size()))
      << "a finished upload still answers HEAD";
  // Stopped before reading, so the program is no longer writing the history file.
  EXPECT_EQ(ravo.stop(), 0);
  const std::string items = readText(ravo.dataDir() / "items.json");
  EXPECT_NE(items.find("\"sha256\":\"" + sha256Of(original) + "\""), std::string::npos) << items;
}

// Counts upload records by extension, passing over other files. A folder that cannot be opened
// counts as 0.
std::size_t recordsIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    n += e.path().extension() == ".record" ? 1 : 0;
  return n;
}

// With the lifetime cut to a few seconds: an upload left alone that long is gone (its address,
// its partial file, its record), it no longer counts towards the 64, and a restart removes one
// that expired while the program was not running.
TEST(Tus, ExpiresWhenLeftAlone) {
  // Long enough that creating 64 uploads fits inside it on a loaded machine.
  constexpr auto kLifetime = 30s;
  RavoProcess ravo;
  // Set before `start`, because a process gets its environment when it is launched. The value is
  // in seconds: `30`.
  ravo.environment.push_back("RAVO_UPLOAD_LIFETIME=" + std::to_string(kLifetime.count()));
  ASSERT_TRUE(ravo.start());
  Tus tus(ravo);
  const auto incoming = ravo.saveDir() / "Gelenler";
  const auto records = ravo.dataDir() / "uploads";
  writeText(ravo.root() / "ab", "ab");

  // This upload and the 63 created below make up the 64. It also holds two bytes, so its expiry
  // has a partial file with content to remove.
  const std::string left = tus.create(4, "left.txt");
  ASSERT_FALSE(left.empty());
  ASSERT_EQ(tus.patch(left, 0, ravo.root() / "ab").status, 204);
  const auto filled = std::chrono::steady_clock::now();
  for (int i = 1; i < 64; ++i) ASSERT_FALSE(tus.create(1, "x").empty()) << i;
  // Had filling up taken longer than the lifetime, early uploads could have expired already and
  // the 429 below would prove nothing.
  ASSERT_LT(std::chrono::steady_clock::now() - filled, kLifetime) << "the test ran too slowly";
  EXPECT_EQ(tus.call("POST", "/api/tus/", {"-H", "Upload-Length: 1"}).status, 429);

  // Counted from now, after the last creation, so even the youngest of the 64 is past its
  // lifetime.
  std::this_thread::sleep_until(std::chrono::steady_clock::now() + kLifetime + 1s);
  // Either status is accepted for an expired upload.
  auto gone = [](int status) { return status == 404 || status == 410; };
  EXPECT_PRED1(gone, tus.call("HEAD", left, {"-I"}).status);
  EXPECT_PRED1(gone, tus.patch(left, 2, ravo.root() / "ab").status);
  const std::string fresh = tus.create(4, "fresh.txt");
  EXPECT_FALSE(fresh.empty()) << "expired uploads do not count towards the limit";
  // One record for 64 expired uploads and a new one: the expired ones were removed from disk, not
  // just left out of the count.
  EXPECT_EQ(recordsIn(records), 1u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(incoming), {}), 1)
      << "only the fresh upload's partial file is left";

  // Leaves `fresh` at two of four bytes. Its lifetime then runs out while the program is stopped,
  // so its removal has to happen at or after the next start.
  ASSERT_EQ(tus.patch(fresh, 0, ravo.root() / "ab").status, 204);
  EXPECT_EQ(ravo.stop(), 0);
  std::this_thread::sleep_for(kLifetime + 1s);
  ASSERT_TRUE(ravo.start());
  EXPECT_PRED1(gone, tus.call("HEAD", fresh, {"-I"}).status);
  EXPECT_EQ(recordsIn(records), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(incoming), {}), 0);
}

TEST(Tus, ACutChunkKeepsWhatArrivedOverEitherProtocolAndTheNextFollowsIt) {
  RavoProcess ravo;
  ASSERT_TRUE(ravo.start());
  Tus tus(ravo);
  const std::string original = randomBytes(8 << 20);
  const auto size = static_cast<std::int64_t>(original.size());
  const std::string at = tus.create(size, "kesik.bin");
  ASSERT_FALSE(at.empty());
  // The whole remainder is offered each time, so a cut PATCH ends because of the time limit and
  // not because the chunk ran out.
  auto restFrom = [&](std::int64_t from) {
    const auto file = ravo.root() / ("rest" + std::to_string(from));
    writeText(file, original.substr(static_cast<std::size_t>(from)));
    return file;
  };
  const std::string secure = "https://127.0.0.1:" + std::to_string(ravo.port + 1);
  // An empty base means the plain address. `-k` makes curl accept the certificate without
  // verifying it.
  const std::pair<std::vector<std::string>, std::string> transports[] = {
      {{}, ""}, {{"--http2", "-k"}, secure}};
  std::int64_t offset = 0;
  for (const auto& [options, base] : transports) {
    std::vector<std::string> slow = options;
    // 1 MiB a second for two seconds sends roughly 2 MiB. Two such rounds leave about half of the
    // 8 MiB for the final chunk.
    slow.insert(slow.end(), {"--limit-rate", "1M", "--max-time", "2"});
    tus.patch(at, offset, restFrom(offset), slow, base);
    // The cut PATCH gives no usable reply, so HEAD over plain HTTP tells what was kept. The next
    // round starts exactly there, since another offset would be refused with 409.
    const std::int64_t kept = tus.offset(at);
    EXPECT_GT(kept, offset) << "over " << (base.empty() ? "HTTP/1.1" : "HTTP/2");
    offset = kept;
  }
  // Bytes past the recorded offset (a PATCH ended without its record) are not kept in front of
  // the next chunk.
  const auto partial =
      ravo.saveDir() / "Gelenler" / (".ravo-upload-" + at.substr(at.rfind('/') + 1));
  // Appending creates a missing file, so without this check a wrong name would make the step below
  // pass without testing anything.
  ASSERT_TRUE(std::filesystem::exists(partial));
  // The temporary stream is closed at the end of the statement, so the 15 extra bytes are in the
  // file before the PATCH is sent. They lie exactly where the next chunk belongs.
  std::ofstream(partial, std::ios::binary | std::ios::app) << "never confirmed";
  EXPECT_EQ(tus.patch(at, offset, restFrom(offset)).status, 204);
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of random bytes.
  EXPECT_TRUE(readText(ravo.saveDir() / "Gelenler" / "kesik.bin") == original);
}

}  // namespace
}  // namespace ravo::test
