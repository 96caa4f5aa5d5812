// Uploads, downloads, the share target and the Shortcuts route as real clients use them: curl
// against the running program, and a raw socket for bodies that break off.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <boost/json/parse.hpp>

#include "support/eventually.hpp"
#include "support/ravo_process.hpp"
#include "support/raw_client.hpp"
#include "support/test_bytes.hpp"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;
// The curl option that chooses the source address. Requests that pass it with `kPhoneAddress`
// count as coming from the phone and land in "Gelenler"; the same upload sent without it comes
// from loopback and lands in "Giden".
const std::string kPhone = "--interface";

// The names in a folder. The error code makes a folder that cannot be opened give an empty list
// instead of an exception, so a test can poll before the folder exists.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets the tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture object for each test, so the program and the items it reports
// are not shared between tests.
class Transfers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ravo.start()) << ravo.errors(); }

  fs::path incoming() const { return ravo.saveDir() / "Gelenler"; }
  // Writes a file for curl to send and returns its path. The client folder lies apart from the
  // incoming one, so these files do not show up in `filesIn(incoming())`.
  fs::path file(std::string name, std::string_view bytes) const {
    const fs::path p = ravo.root() / "client" / name;
    writeText(p, bytes);
    return p;
  }
  // Asks the running program for its state on each call, so the result is a snapshot; call it
  // again after a change. The tests read it newest first.
  boost::json::array items() {
    const CurlReply state = ravo.curl({ravo.keyed("/api/state")});
    return boost::json::parse(state.body).as_object()["items"].as_array();
  }
  // The id of the first item with this name, or "" when there is none. With duplicate names, that
  // is the one listed first.
  std::string idOf(std::string_view name) {
    for (const auto& i : items()) {
      const auto& o = i.as_object();
      // The `contains` check comes first because `at` throws on a missing key, and an item need
      // not have a name.
      if (o.contains("name") && o.at("name").as_string() == name)
        return std::string(o.at("id").as_string());
    }
    return "";
  }
  // A request written by hand: `body` goes out as it is, announced with `contentLength`.
  std::string rawUpload(std::string_view body, std::size_t contentLength,
                        std::string_view awaited) {
    // `contentLength` is separate from the body's real size: an equal value gives a request that
    // is complete for HTTP even when its multipart content stops early.
    RawClient client(static_cast<std::uint16_t>(ravo.port));
    // The socket's address is loopback: "to" names the incoming folder.
    client.send("POST /api/upload?to=pc&k=" + std::string(RavoProcess::kToken) +
                " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
                "boundary=BB\r\nContent-Length: " +
                std::to_string(contentLength) + "\r\n\r\n");
    client.send(body);
    return client.readUntil(awaited, std::chrono::seconds(20));
  }

  RavoProcess ravo;
};

// One request with two files and a text must give three items, and the bytes on disk must match
// what was sent.
TEST_F(Transfers, UploadFromThePhoneWithSeveralFilesAndAText) {
  // 5 MiB and 3 bytes, so the end does not fall on a round block boundary.
  const std::string big = randomBytes(5 * 1024 * 1024 + 3, 1);
  // The text file ends in CRLF, the same bytes that begin a multipart delimiter. The parser must
  // take away just the delimiter's own CRLF and leave the file's.
  const fs::path a = file("video.mov", big), b = file("notlar.txt", "satır\r\n");
  const CurlReply r =
      ravo.curl({kPhone, kPhoneAddress, "-F", "f=@" + a.string(), "-F", "f=@" + b.string(), "-F",
                 "t=merhaba dünya", ravo.keyed("/api/upload")});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_TRUE(r.body.starts_with("{\"ids\":[\"")) << r.body;
  EXPECT_EQ(filesIn(incoming()), (std::vector<std::string>{"notlar.txt", "video.mov"}));
  EXPECT_EQ(readText(incoming() / "video.mov"), big);
  EXPECT_EQ(readText(incoming() / "notlar.txt"), "satır\r\n");
  const auto list = items();
  ASSERT_EQ(list.size(), 3u);
  // The text was the last part sent and comes first in the list; `notlar.txt`, sent just before
  // it, is at index 1.
  EXPECT_EQ(list[0].as_object().at("text").as_string(), "merhaba dünya");
  EXPECT_EQ(list[1].as_object().at("mime").as_string(), "text/plain; charset=utf-8");

  // From the PC's own view the same files are offered to the phone.
  const CurlReply out = ravo.curl({"-F", "f=@" + b.string(), ravo.keyed("/api/upload")});
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(filesIn(ravo.saveDir() / "Giden"), std::vector<std::string>{"notlar.txt"});
  // A `to` that names no known side is refused, not replaced by a default.
  EXPECT_EQ(ravo.curl({"-F", "f=@" + b.string(), ravo.keyed("/api/upload?to=tablet")}).status, 400);
}

TEST_F(Transfers, DownloadsWithRangesConditionsAndHead) {
  const std::string bytes = randomBytes(1000000, 2);
  ASSERT_EQ(ravo.curl({kPhone, kPhoneAddress, "-F", "f=@" + file("clip.mp4", bytes).string(),
                       ravo.keyed("/api/upload")})
                .status,
            200);
  const std::string id = idOf("clip.mp4");
  const std::string address = ravo.keyed("/f/" + id + "/clip.mp4");
  const CurlReply whole = ravo.curl({kPhone, kPhoneAddress, address});
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, bytes);
  EXPECT_TRUE(whole.hasHeader("Content-Type: video/mp4"));
  EXPECT_TRUE(whole.hasHeader("Accept-Ranges: bytes"));
  EXPECT_TRUE(whole.hasHeader("X-Content-Type-Options: nosniff"));
  EXPECT_TRUE(whole.hasHeader("Content-Security-Policy: sandbox"));

  // Both ends of a range are inclusive: 100-199 is 100 bytes, hence `substr(100, 100)`.
  const CurlReply one = ravo.curl({"-H", "Range: bytes=100-199", address});
  EXPECT_EQ(one.status, 206);
  EXPECT_EQ(one.body, bytes.substr(100, 100));
  EXPECT_TRUE(one.hasHeader("Content-Range: bytes 100-199/1000000"));

  // Two ranges in one request: the first ten bytes and, as a suffix range, the last ten. For
  // 1000000 bytes, `-10` becomes 999990-999999. The reply is multipart, with a Content-Range for
  // each part.
  const CurlReply several = ravo.curl({"-H", "Range: bytes=0-9,-10", address});
  EXPECT_EQ(several.status, 206);
  EXPECT_NE(several.headers.find("Content-Type: multipart/byteranges; boundary="),
            std::string::npos);
  EXPECT_NE(several.body.find("Content-Range: bytes 0-9/1000000\r\n\r\n" + bytes.substr(0, 10)),
            std::string::npos);
  EXPECT_NE(several.body.find("Content-Range: bytes 999990-999999/1000000\r\n\r\n" +
                              bytes.substr(999990)),
            std::string::npos);

  // The last valid offset is 999999, so a range starting at 1000000 has nothing to serve. The 416
  // still tells the client the real size.
  const CurlReply beyond = ravo.curl({"-H", "Range: bytes=1000000-", address});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_TRUE(beyond.hasHeader("Content-Range: bytes */1000000"));

  // curl -z sends If-Modified-Since with the file's own time: not modified.
  const CurlReply cached = ravo.curl({"-z", (incoming() / "clip.mp4").string(), address});
  EXPECT_EQ(cached.status, 304);
  EXPECT_EQ(cached.body, "");

  // `address` already has a query with the key, so `dl=1` is joined with `&`. It asks for a
  // download, which shows as an attachment disposition; HEAD must still give the full length.
  const CurlReply head = ravo.curl({"-I", address + "&dl=1"});
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.hasHeader("Content-Length: 1000000"));
  EXPECT_TRUE(head.hasHeader(
      "Content-Disposition: attachment; filename=\"clip.mp4\"; filename*=UTF-8''clip.mp4"));

  // The file is deleted behind the program's back while its item is still listed, so the 404 has
  // to come from looking at the disk.
  fs::remove(incoming() / "clip.mp4");
  const CurlReply gone = ravo.curl({address});
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "Dosya PC'de bulunamadı (taşınmış ya da silinmiş olabilir).\n");
}

TEST_F(Transfers, ShareTargetAndShortcutsForms) {
  const CurlReply share =
      ravo.curl({kPhone, kPhoneAddress, "-F", "text=bak", "-F", "url=https://e.x/1", "-F",
                 "f=@" + file("p.jpg", "JPEG").string(), ravo.keyed("/share")});
  EXPECT_EQ(share.status, 303);
  // Three form fields go in, but the expected count of things sent is two.
  EXPECT_TRUE(share.hasHeader("Location: /?k=abcdefghjkmn&sent=2")) << share.headers;
  EXPECT_EQ(share.body, "");
  // A GET carries nothing to share: it leads to the same page without `sent`, and has a short link
  // as its body where the POST had none.
  const CurlReply get = ravo.curl({ravo.keyed("/share")});
  EXPECT_EQ(get.status, 303);
  EXPECT_EQ(get.body, "<a href=\"/?k=abcdefghjkmn\">See Other</a>.\n");

  // The body is the bare file, without a form. The local file is called `x` and curl does not send
  // that name, so `clip.mov` can come only from the X-Filename header.
  const CurlReply raw = ravo.curl({kPhone, kPhoneAddress, "--data-binary",
                                   "@" + file("x", "movie").string(), "-H", "X-Filename: clip.mov",
                                   "-H", "Content-Type: video/quicktime", ravo.keyed("/api/s")});
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, "PC'ye gönderildi ✓");
  EXPECT_EQ(readText(incoming() / "clip.mov"), "movie");
  const CurlReply text =
      ravo.curl({kPhone, kPhoneAddress, "-F", "t=kısayol metni", ravo.keyed("/api/s")});
  EXPECT_EQ(text.body, "PC'ye gönderildi ✓");
  EXPECT_EQ(items()[0].as_object().at("text").as_string(), "kısayol metni");
  EXPECT_EQ(ravo.curl({kPhone, kPhoneAddress, ravo.keyed("/api/s")}).body,
            "Ravo kısayol adresi çalışıyor ✓");
  // The manifest's share action has to carry the key, since the share request is made from that
  // address.
  const CurlReply manifest = ravo.curl({ravo.keyed("/manifest.json")});
  EXPECT_TRUE(manifest.hasHeader("Content-Type: application/manifest+json"));
  EXPECT_NE(manifest.body.find("\"action\":\"/share?k=abcdefghjkmn\""), std::string::npos);
}

// Announces 100000000 bytes, sends about 3 MiB of one file and closes the connection.
TEST_F(Transfers, ASenderThatBreaksOffLeavesNoFileAndNoItem) {
  RawClient client(static_cast<std::uint16_t>(ravo.port));
  client.send("POST /api/upload?to=pc&k=" + std::string(RavoProcess::kToken) +
              " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; "
              "boundary=BB\r\nContent-Length: 100000000\r\n\r\n"
              "--BB\r\nContent-Disposition: form-data; name=\"f\"; filename=\"half.mov\"\r\n\r\n");
  client.send(randomBytes(3 * 1024 * 1024, 3));
  // Wait until a partial file is on disk before closing; otherwise the check for an empty folder
  // could pass before anything had been written.
  ASSERT_TRUE(eventually([&] { return !filesIn(incoming()).empty(); }));
  client.close();
  // The program notices the closed connection in its own time, so the removal is polled for.
  EXPECT_TRUE(eventually([&] { return filesIn(incoming()).empty(); }));
  EXPECT_TRUE(items().empty());
}

TEST_F(Transfers, BodiesCutInsideAFileOrBetweenParts) {
  const std::string body =
      "--BB\r\nContent-Disposition: form-data; name=\"f\"; filename=\"one.bin\"\r\n\r\nfirst\r\n"
      "--BB\r\nContent-Disposition: form-data; name=\"f\"; filename=\"two.bin\"\r\n\r\nsecond "
      "file\r\n"
      "--BB\r\nContent-Disposition: form-data; name=\"f\"; "
      "filename=\"three.bin\"\r\n\r\nthird\r\n--BB--\r\n";
  // The first "second" in the body is the start of the second file's content, so the cut comes
  // after its first three bytes, "sec".
  const std::size_t insideTwo = body.find("second") + 3;
  // The announced length equals the bytes sent, so HTTP sees a whole request and the missing
  // multipart end alone shows the cut. A cut inside a file is a failed save: 500.
  const std::string cutInFile = rawUpload(body.substr(0, insideTwo), insideTwo, "kaydedilemedi: ");
  EXPECT_NE(cutInFile.find("HTTP/1.1 500"), std::string::npos) << cutInFile;
  EXPECT_NE(cutInFile.find("kaydedilemedi: "), std::string::npos) << cutInFile;
  // `one.bin` had arrived whole and stays; the partial `two.bin` is gone.
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"one.bin"});

  // The first "three" is in the third part's file name, and `filename="` is ten characters long.
  // The body therefore ends inside that part's headers, after two whole files and before a third
  // begins: 400, not 500.
  const std::size_t beforeThree = body.find("three") - 10;
  const std::string cutBetween =
      rawUpload(body.substr(0, beforeThree), beforeThree, "yükleme yarıda kesildi: ");
  EXPECT_NE(cutBetween.find("HTTP/1.1 400"), std::string::npos) << cutBetween;
  EXPECT_NE(cutBetween.find("yükleme yarıda kesildi: "), std::string::npos) << cutBetween;
  // `one.bin` is still there from the first request, so the second copy gets a number. A space
  // sorts before a dot, which puts "one (2).bin" first.
  EXPECT_EQ(filesIn(incoming()), (std::vector<std::string>{"one (2).bin", "one.bin", "two.bin"}));
  EXPECT_EQ(readText(incoming() / "two.bin"), "second file");
  // One item from the first request and two from the second: the files that arrived whole count
  // even though both requests failed.
  EXPECT_EQ(items().size(), 3u);
}

// The incoming folder on a 1 MiB file system of its own, in a mount namespace of this test.
class FullDisk : public Transfers {
 protected:
  // The order matters. The new namespace comes first, then private propagation, so that the tmpfs
  // does not appear outside this process. The program starts last, because a child inherits the
  // namespace and must find the small file system already mounted. Needs the privilege to mount.
  void SetUp() override {
    ASSERT_EQ(unshare(CLONE_NEWNS), 0);
    ASSERT_EQ(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
    fs::create_directories(incoming());
    ASSERT_EQ(mount("tmpfs", incoming().c_str(), "tmpfs", 0, "size=1m"), 0);
    Transfers::SetUp();
  }
  // The program is stopped before the unmount, since a file system with open files is busy and
  // cannot be unmounted.
  void TearDown() override {
    ravo.stop();
    umount(incoming().c_str());
  }
};

// The four-byte file comes first and fits; the 3 MiB one cannot fit in 1 MiB. The request fails as
// a whole, but the finished file and its item stay.
TEST_F(FullDisk, GivesKaydedilemediAndLeavesNoPartialFile) {
  const CurlReply r =
      ravo.curl({kPhone, kPhoneAddress, "-F", "f=@" + file("small.txt", "kept").string(), "-F",
                 "f=@" + file("big.bin", randomBytes(3 * 1024 * 1024, 4)).string(),
                 ravo.keyed("/api/upload")});
  EXPECT_EQ(r.status, 500);
  EXPECT_TRUE(r.body.starts_with("kaydedilemedi: ")) << r.body;
  EXPECT_NE(r.body.find("No space left on device"), std::string::npos) << r.body;
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"small.txt"});
  EXPECT_EQ(items().size(), 1u);
}

}  // namespace
}  // namespace ravo::test
