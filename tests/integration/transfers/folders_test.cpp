// Folders sent whole, against the real program: the relative path of each file on the multipart
// route and in tus metadata, hostile paths kept inside the destination, one folder per drop,
// empty folders removed with their items, and a folder of 1,000 files arriving complete.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <map>
#include <thread>

#include "support/ravo_process.hpp"
#include "util/base64.hpp"

namespace ravo::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a program and folders of its own, so the names and the "(2)" suffixes expected
// below start from an empty destination. The helpers send files through curl, then the tests
// compare the items reported by the program with the files on disk.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ravo.start()) << ravo.errors(); }

  fs::path incoming() const { return ravo.saveDir() / "Gelenler"; }

  // Each call writes below a new numbered folder, so files with the same name in one request do
  // not overwrite each other: the third call for "b.txt" gives client/3/b.txt.
  fs::path clientFile(const std::string& name, std::string_view bytes) {
    const fs::path p = ravo.root() / "client" / std::to_string(++files_) / name;
    writeText(p, bytes);
    return p;
  }

  // The path and the part's own name are kept apart so that a test can make them disagree.
  struct Sent {
    std::string relpath;
    std::string name;  // the file part's own name
    std::string bytes;
  };
  // One multipart request: an optional "drop" field, then "relpath" and the part for each file.
  CurlReply upload(const std::vector<Sent>& sent, const std::string& drop,
                   const std::string& to = "pc") {
    std::vector<std::string> args;
    // --form-string sends the value literally, while -F would give a leading "@" or "<" a special
    // meaning.
    if (!drop.empty()) args.insert(args.end(), {"--form-string", "drop=" + drop});
    for (const Sent& s : sent) {
      // The path goes directly before its file, since it applies to the part that follows it.
      args.insert(args.end(), {"--form-string", "relpath=" + s.relpath, "-F",
                               "f=@" + clientFile(s.name, s.bytes).string()});
    }
    args.push_back(ravo.keyed("/api/upload?to=" + to));
    return ravo.curl(args);
  }

  boost::json::array items() {
    const CurlReply state = ravo.curl({ravo.keyed("/api/state")});
    // Returned by value, so the array is copied out before the parsed document is destroyed at the
    // end of the statement.
    return boost::json::parse(state.body).as_object()["items"].as_array();
  }
  // name -> rel ("-" when the item has none)
  std::map<std::string, std::string> names() {
    // A map makes the comparisons independent of the item order. Items without a name are left
    // out, and two items with the same name would collapse into one entry.
    std::map<std::string, std::string> out;
    for (const auto& i : items()) {
      const auto& o = i.as_object();
      if (!o.contains("name")) continue;
      out[std::string(o.at("name").as_string())] =
          o.contains("rel") ? std::string(o.at("rel").as_string()) : "-";
    }
    return out;
  }
  // The name includes the folders, as in "Tatil/b.txt". An empty string comes back when no item
  // matches.
  std::string idOf(std::string_view name) {
    for (const auto& i : items()) {
      const auto& o = i.as_object();
      if (o.contains("name") && o.at("name").as_string() == name)
        return std::string(o.at("id").as_string());
    }
    return "";
  }
  int post(const std::string& route, const std::string& json) {
    return ravo
        .curl({"-X", "POST", "-H", "Content-Type: application/json", "-d", json, ravo.keyed(route)})
        .status;
  }

  RavoProcess ravo;

 private:
  int files_ = 0;
};

TEST_F(Folders, MultipartPathsMakeFoldersAndEachDropItsOwnTop) {
  const std::vector<Sent> tatil = {{"Tatil/gün 1/IMG_1.jpg", "IMG_1.jpg", "one"},
                                   {"/Tatil/b.txt", "b.txt", "bee"}};
  // Two requests of one drop share its folder; the file part's name decides the last level.
  ASSERT_EQ(upload({tatil[0]}, "drop1").status, 200);
  // The path ends in "ignored.txt" but the part is called "b.txt", so the file is stored as
  // "Tatil/b.txt", in the folder the first request of this drop made.
  ASSERT_EQ(upload({{"Tatil/ignored.txt", "b.txt", "bee"}}, "drop1").status, 200);
  // A new drop finds "Tatil" taken and gets "Tatil (2)" for both of its files; the request without
  // a drop then gets "Tatil (3)".
  ASSERT_EQ(upload(tatil, "drop2").status, 200);
  // Without a drop the request is one.
  ASSERT_EQ(upload(tatil, "").status, 200);
  ASSERT_EQ(upload({{"plain.txt", "plain.txt", "p"}}, "").status, 200);

  // The leading slash of "/Tatil/b.txt" is gone, and a file sent without a folder has no "rel",
  // shown as "-".
  const std::map<std::string, std::string> expected = {
      {"Tatil/gün 1/IMG_1.jpg", "Tatil/gün 1"},
      {"Tatil/b.txt", "Tatil"},
      {"Tatil (2)/gün 1/IMG_1.jpg", "Tatil (2)/gün 1"},
      {"Tatil (2)/b.txt", "Tatil (2)"},
      {"Tatil (3)/gün 1/IMG_1.jpg", "Tatil (3)/gün 1"},
      {"Tatil (3)/b.txt", "Tatil (3)"},
      {"plain.txt", "-"}};
  EXPECT_EQ(names(), expected);
  for (const auto& [name, rel] : expected)
    EXPECT_TRUE(fs::is_regular_file(incoming() / name)) << name;
  EXPECT_EQ(readText(incoming() / "Tatil (2)/gün 1/IMG_1.jpg"), "one");

  // Served by id, under the file's own name.
  const CurlReply served =
      ravo.curl({ravo.keyed("/f/" + idOf("Tatil (2)/gün 1/IMG_1.jpg") + "?dl=1")});
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.body, "one");
  // The download name is the last level only, without the folders.
  EXPECT_NE(served.headers.find("filename*=UTF-8''IMG_1.jpg"), std::string::npos) << served.headers;

  // items.json keeps "rel".
  ASSERT_EQ(ravo.stop(), 0);
  EXPECT_NE(readText(ravo.dataDir() / "items.json").find(R"("rel":"Tatil (2)/gün 1")"),
            std::string::npos);
}

TEST_F(Folders, HostilePathsStayInsideTheDestination) {
  const fs::path outside = ravo.root() / "outside";
  // Stands for any place beyond the destination; it must still be empty after all the attempts.
  fs::create_directories(outside);
  fs::create_directories(incoming());
  fs::create_directory_symlink(outside, incoming() / "Link");

  struct Case {
    std::string relpath;
    std::string stored;  // below Gelenler
  };
  // The order matters, because the cases share one destination: "../x.txt" takes "x.txt", so the
  // next one, reduced to the same name, becomes "x (2).txt".
  const std::vector<Case> cases = {
      {"../x.txt", "x.txt"},
      {"../../../../x.txt", "x (2).txt"},
      {"/etc/x.txt", "etc/x.txt"},
      {"C:\\Users\\x.txt", "Users/x.txt"},
      {"a/../../b/x.txt", "a/b/x.txt"},
      {"..\\..\\w\\x.txt", "w/x.txt"},
      {"a//./b/x.txt", "a (2)/b/x.txt"},  // another drop: a top of its own
      {"CON/x.txt", "_CON/x.txt"},
      {".ravo-part-abc/x.txt", "_.ravo-part-abc/x.txt"},
      {"d:e/x.txt", "e/x.txt"},          // a drive inside a level goes too
      {"Link/x.txt", "Link (2)/x.txt"},  // an existing link is never entered
  };
  // Gives each case a drop of its own, "hostile1", "hostile2" and so on, so that none reuses the
  // top folder of another.
  int n = 0;
  for (const Case& c : cases) {
    const CurlReply reply =
        upload({{c.relpath, "x.txt", c.relpath}}, "hostile" + std::to_string(++n));
    EXPECT_EQ(reply.status, 200) << c.relpath << ": " << reply.body;
    // Each file's content is its own path, so reading it back also shows which request stored it.
    EXPECT_EQ(readText(incoming() / c.stored), c.relpath) << c.relpath;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  // One level above Gelenler, where "../x.txt" would land if it were followed.
  EXPECT_FALSE(fs::exists(ravo.saveDir() / "x.txt"));

  // Inside a drop's own folder, a level that became a link or is a file is refused.
  ASSERT_EQ(upload({{"T/a.txt", "a.txt", "a"}}, "later").status, 200);
  // The drop "later" already owns "T", so its next files go into that same folder and cannot move
  // to a new name; the link has to be refused instead.
  fs::create_directory_symlink(outside, incoming() / "T" / "sub");
  const CurlReply linked = upload({{"T/sub/y.txt", "y.txt", "y"}}, "later");
  EXPECT_EQ(linked.status, 400);
  EXPECT_NE(linked.body.find("klasör kullanılamıyor: T/sub"), std::string::npos) << linked.body;
  // "T/a.txt" is a file from the first request, so it cannot serve as a folder level.
  EXPECT_EQ(upload({{"T/a.txt/y.txt", "y.txt", "y"}}, "later").status, 400);
  EXPECT_TRUE(fs::is_empty(outside));

  // 40 levels, refused for their depth although the whole path is short.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "d/";
  EXPECT_EQ(upload({{deep + "y.txt", "y.txt", "y"}}, "deep").status, 400);
  // Six levels of 200 characters with their slashes make 1,206 before the file name. Each level
  // alone would fit the usual 255-byte limit of a Linux file name.
  std::string longPath;
  for (int i = 0; i < 6; ++i) longPath += std::string(200, 'n') + "/";
  EXPECT_EQ(upload({{longPath + "y.txt", "y.txt", "y"}}, "long").status, 400);
  // The path is fine here; it is the drop value with spaces and "!" that is refused.
  EXPECT_EQ(upload({{"T/y.txt", "y.txt", "y"}}, "not a token!").status, 400);
}

TEST_F(Folders, TusPathsJoinTheDropAlsoAfterARestart) {
  // Creates an upload without sending any bytes and returns its Location, or an empty string when
  // there is none. In tus metadata each value is Base64 and the pairs are separated by commas,
  // which lets paths with spaces pass through a header.
  auto tusCreate = [&](const std::string& relpath, const std::string& drop, std::size_t length) {
    std::string metadata = "filename " + encodeBase64("big.bin") + ",to " + encodeBase64("pc") +
                           ",relpath " + encodeBase64(relpath);
    if (!drop.empty()) metadata += ",drop " + encodeBase64(drop);
    const CurlReply reply =
        ravo.curl({"-X", "POST", "-H", std::string("X-Ravo-Key: ") + RavoProcess::kToken, "-H",
                   "Tus-Resumable: 1.0.0", "-H", "Upload-Length: " + std::to_string(length), "-H",
                   "Upload-Metadata: " + metadata, ravo.url("/api/tus/")});
    const auto at = reply.headers.find("Location: ");
    EXPECT_EQ(reply.status, 201) << reply.body;
    // Skips the ten characters of "Location: " and stops at the line's end.
    return at == std::string::npos
               ? std::string()
               : reply.headers.substr(at + 10, reply.headers.find("\r\n", at) - at - 10);
  };
  // Sends everything in one request from offset 0, so the upload completes only if the bytes match
  // the length given to tusCreate.
  auto tusPatch = [&](const std::string& at, const std::string& bytes) {
    writeText(ravo.root() / "chunk", bytes);
    return ravo
        .curl({"-X", "PATCH", "-H", std::string("X-Ravo-Key: ") + RavoProcess::kToken, "-H",
               "Tus-Resumable: 1.0.0", "-H", "Content-Type: application/offset+octet-stream", "-H",
               "Upload-Offset: 0", "--data-binary", "@" + (ravo.root() / "chunk").string(),
               ravo.url(at)})
        .status;
  };

  fs::create_directories(incoming() / "Film");  // taken before the drop
  // The first upload of the drop finds "Film" taken and settles on "Film (2)"; the later ones with
  // the same token must follow it there.
  const std::string first = tusCreate("Film/Sahne 1/big.bin", "tusdrop", 5);
  // Stays without a byte until after the restart; its three bytes are sent as "abc" below.
  const std::string second = tusCreate("Film/big.bin", "tusdrop", 3);
  ASSERT_EQ(tusPatch(first, "12345"), 204);
  // The unfinished second upload carries the drop's choice over a restart.
  ASSERT_EQ(ravo.stop(), 0);
  ASSERT_TRUE(ravo.start()) << ravo.errors();
  ASSERT_EQ(tusPatch(second, "abc"), 204);
  // A multipart request with the token of the tus uploads joins their folder, so the choice is
  // shared by both routes.
  ASSERT_EQ(upload({{"Film/small.txt", "small.txt", "s"}}, "tusdrop").status, 200);
  // Without a drop, every upload is one of its own.
  ASSERT_EQ(tusPatch(tusCreate("Film/big.bin", "", 2), "xy"), 204);

  // "Film" itself has no entry: the test made that folder, and no upload may be put into it.
  const std::map<std::string, std::string> expected = {
      {"Film (2)/Sahne 1/big.bin", "Film (2)/Sahne 1"},
      {"Film (2)/big.bin", "Film (2)"},
      {"Film (2)/small.txt", "Film (2)"},
      {"Film (3)/big.bin", "Film (3)"}};
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(readText(incoming() / "Film (2)/Sahne 1/big.bin"), "12345");
  EXPECT_EQ(readText(incoming() / "Film (2)/big.bin"), "abc");
}

TEST_F(Folders, DeletingAndClearingRemoveTheFoldersLeftEmpty) {
  const fs::path outgoing = ravo.saveDir() / "Giden";
  // Sent to the phone, so these files go to Giden; the next upload goes to Gelenler and must
  // survive the clearing of the other side.
  ASSERT_EQ(
      upload({{"Album/x/a.txt", "a.txt", "a"}, {"Album/b.txt", "b.txt", "b"}}, "out1", "phone")
          .status,
      200);
  ASSERT_EQ(upload({{"Keep/c.txt", "c.txt", "c"}}, "in1").status, 200);

  ASSERT_EQ(post("/api/delete", R"({"id":")" + idOf("Album/x/a.txt") + R"("})"), 200);
  // "a.txt" was the only file in "x", so that level goes, while "Album" stays because it still
  // holds "b.txt".
  EXPECT_FALSE(fs::exists(outgoing / "Album" / "x"));
  EXPECT_TRUE(fs::is_regular_file(outgoing / "Album" / "b.txt"));

  ASSERT_EQ(post("/api/clear", R"({"dir":"out"})"), 200);
  EXPECT_FALSE(fs::exists(outgoing / "Album"));
  // The removal of empty folders stops at the destination itself.
  EXPECT_TRUE(fs::is_directory(outgoing));
  // A received file stays on the PC when its item goes, and so does its folder.
  ASSERT_EQ(post("/api/clear", R"({"dir":"in"})"), 200);
  EXPECT_TRUE(fs::is_regular_file(incoming() / "Keep" / "c.txt"));

  // A resumable upload given up takes the folders made for it along.
  const std::vector<std::string> tus{"-H", std::string("X-Ravo-Key: ") + RavoProcess::kToken, "-H",
                                     "Tus-Resumable: 1.0.0"};
  std::vector<std::string> create = tus;
  // Announces 9 bytes and never sends them, so the upload is still unfinished when it is deleted.
  create.insert(create.end(), {"-X", "POST", "-H", "Upload-Length: 9", "-H",
                               "Upload-Metadata: filename " + encodeBase64("v.mp4") + ",relpath " +
                                   encodeBase64("Video/2024/v.mp4") + ",drop " +
                                   encodeBase64("t1") + ",to " + encodeBase64("pc"),
                               ravo.url("/api/tus/")});
  const CurlReply created = ravo.curl(create);
  ASSERT_EQ(created.status, 201);
  // The folders exist from the moment of creation, before any byte arrives; this is what the
  // deletion has to undo.
  EXPECT_TRUE(fs::is_directory(incoming() / "Video" / "2024"));
  const auto at = created.headers.find("Location: ") + 10;
  std::vector<std::string> terminate = tus;
  terminate.insert(terminate.end(),
                   {"-X", "DELETE",
                    ravo.url(created.headers.substr(at, created.headers.find("\r\n", at) - at))});
  EXPECT_EQ(ravo.curl(terminate).status, 204);
  // Both levels are gone: with "2024" removed, "Video" was empty as well.
  EXPECT_FALSE(fs::exists(incoming() / "Video"));
}

TEST_F(Folders, AThousandFilesInParallelRequestsLandInOneFolder) {
  constexpr int kFiles = 1000, kRequests = 4;
  std::vector<std::thread> clients;
  // One slot for each thread, sized in advance, so the threads write without a lock.
  std::vector<int> statuses(kRequests);
  std::vector<std::vector<Sent>> batches(kRequests);
  // File 13 goes to request 1 as "Çok/3/f13.txt". The subfolder follows i % 10 and the request i %
  // 4, so each subfolder is fed by two requests, which may try to create it at the same moment.
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    batches[i % kRequests].push_back(
        {"Çok/" + std::to_string(i % 10) + "/" + name, name, std::to_string(i)});
  }
  // The arguments are built here and not in the threads, because clientFile counts files_ up
  // without a lock; only curl runs in parallel.
  for (int r = 0; r < kRequests; ++r) {
    std::vector<std::string> args{"--form-string", "drop=many"};
    for (const Sent& s : batches[r])
      args.insert(args.end(), {"--form-string", "relpath=" + s.relpath, "-F",
                               "f=@" + clientFile(s.name, s.bytes).string()});
    args.push_back(ravo.keyed("/api/upload?to=pc"));
    // r and args are captured by copy, as both change or end with the loop turn while the thread
    // is still running.
    clients.emplace_back([this, &statuses, r, args] { statuses[r] = ravo.curl(args).status; });
  }
  // All threads must have ended before their statuses are read.
  for (auto& c : clients) c.join();
  for (int status : statuses) EXPECT_EQ(status, 200);

  const std::map<std::string, std::string> all = names();
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kFiles));
  // Looks up each exact name, so a request that got a "Çok (2)" of its own would fail here
  // although the total is right.
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "Çok/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".txt";
    EXPECT_EQ(all.count(name), 1u) << name;
  }
  // Counted separately from the items, so a leftover partial file or a second copy on disk would
  // show.
  std::size_t onDisk = 0;
  for (const auto& e : fs::recursive_directory_iterator(incoming()))
    if (e.is_regular_file()) ++onDisk;
  EXPECT_EQ(onDisk, static_cast<std::size_t>(kFiles));
}

}  // namespace
}  // namespace ravo::test
