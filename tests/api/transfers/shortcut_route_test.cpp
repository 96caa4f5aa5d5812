#include "api/shortcut_rules.hpp"
#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

using test::field;
using test::filePart;
using test::multipartBody;

TEST(ShortcutRules, FileType) {
  http::initTypeTable("/etc/mime.types");
  EXPECT_EQ(fileType("", "a.jpg", "video/mp4"), "video/mp4");
  EXPECT_EQ(fileType("", "A.JPG", "application/octet-stream"), "image/jpeg");
  EXPECT_EQ(fileType("\x89PNG\r\n\x1A\n", "noext", ""), "image/png");
  EXPECT_EQ(fileType("plain", "noext", ""), "text/plain; charset=utf-8");
}

TEST(ShortcutRules, AsText) {
  const std::string plist =
      "<plist><dict><key>URL</key><string>https://a.b/c</string><string>x</string></dict>";
  struct Case {
    std::string head, name, ctype, form;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {plist, "Page.WEBLOC", "", "", "https://a.b/c"},
      {"<plist><string>\nmulti\nline</string>", "a.webloc", "", "", "\nmulti\nline"},
      {"<plist></plist>", "a.webloc", "", "", std::nullopt},
      {"<string></string>", "a.webloc", "", "", std::nullopt},  // a blank link keeps the file
      {"[InternetShortcut]\r\nurl= https://a.b \r\n", "x.url", "", "", "https://a.b"},
      {"[InternetShortcut]\r\nURL=\r\n", "x.url", "", "", std::nullopt},
      {"[InternetShortcut]\r\n", "x.url", "", "", std::nullopt},
      {"<html>", "page.html", "text/html; charset=utf-8", " https://a.b/p ", "https://a.b/p"},
      {"", "empty", "application/octet-stream", "https://a.b/p", "https://a.b/p"},
      {"<html>", "page.html", "text/html", "https://a.b/p and more", std::nullopt},
      {"<html>", "page.html", "text/html", "ftp://a.b", std::nullopt},
      {"note text", "note.txt", "text/plain; charset=utf-8", "", "note text"},
      {"  ", "note.txt", "text/plain", "form text ", "form text "},
      {"\xFF\xFE", "note.txt", "text/plain", "", std::nullopt},
      {"data", "a.bin", "application/octet-stream", "", std::nullopt},
      {"Text/Plain is not text/plain", "a", "Text/Plain", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(asText(c.head, c.name, c.ctype, c.form), c.text) << c.name << " " << c.head;
}

class Shortcut : public test::TransferTest {
 protected:
  test::FakeExchange send(std::string contentType, std::string body,
                          std::vector<std::pair<std::string, std::string>> headers = {}) {
    http::Request r = post("/api/s", std::move(contentType));
    for (auto& [n, v] : headers) r.headers.add(n, v);
    std::vector<std::string> chunks;
    for (std::size_t i = 0; i < body.size(); i += 100000) chunks.push_back(body.substr(i, 100000));
    return call(handleShortcut, std::move(r), std::move(chunks));
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& i : items())
      if (i.Kind == "text") out.push_back(i.Text);
    return out;
  }
};

TEST_F(Shortcut, FixedAnswers) {
  auto get = call(handleShortcut, test::makeRequest("GET", "/api/s"));
  EXPECT_EQ(get.status(), 200);
  EXPECT_EQ(get.body, "Ravo kısayol adresi çalışıyor ✓");
  EXPECT_EQ(get.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(get.header("X-Content-Type-Options"), "");
  auto nothing = send("", "");
  EXPECT_EQ(nothing.status(), 400);
  EXPECT_EQ(nothing.body, "Gönderilecek bir şey bulunamadı");
  auto noBoundary = send("multipart/form-data", "");
  EXPECT_EQ(noBoundary.status(), 400);
  EXPECT_EQ(noBoundary.body, "multipart: boundary is empty\n");
}

TEST_F(Shortcut, MultipartForms) {
  auto text = send(formType(), multipartBody({field("t", "only text")}));
  EXPECT_EQ(text.body, "PC'ye gönderildi ✓");
  EXPECT_EQ(texts(), std::vector<std::string>{"only text"});

  // A large photo is stored; the text beside it is dropped.
  send(formType(),
       multipartBody({filePart("f", "photo.jpg", std::string(3'000'000, 'p'), "image/jpeg"),
                      field("t", "dropped")}));
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"photo.jpg"});
  EXPECT_EQ(texts().size(), 1u);

  // A link beside a web page or an empty file is delivered instead of the file.
  send(formType(), multipartBody({field("t", "https://a.b/1"),
                                  filePart("f", "page.html", "<html>", "text/html")}));
  send(formType(), multipartBody({field("t", "https://a.b/2"), filePart("f", "empty", "")}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"https://a.b/2", "https://a.b/1", "only text"}));
  EXPECT_EQ(filesIn(incoming()).size(), 1u);

  // Plain fields: "t" wins, otherwise the first one.
  send(formType(), multipartBody({field("x", "from x"), field("y", "from y")}));
  send(formType(), multipartBody({field("x", "not this"), field("t", "from t")}));
  EXPECT_EQ(texts()[0], "from t");
  EXPECT_EQ(texts()[1], "from x");
}

TEST_F(Shortcut, SmallAndLargeTextFilesAndTheOrderOfResults) {
  const std::string small(200, 'n');
  const std::string large(2'000'000, 'L');
  send(formType(), multipartBody({filePart("f", "note.txt", small), filePart("f", "big.txt", large),
                                  filePart("f", "a.webloc", "<string>https://w.l</string>"),
                                  filePart("f", "b.bin", "\x01\x02", "application/octet-stream")}));
  const auto list = items();
  ASSERT_EQ(list.size(), 4u);
  // big.txt while reading, then the held-back ones in arrival order.
  EXPECT_EQ(list[3].Name, "big.txt");
  EXPECT_EQ(list[2].Text, small);
  EXPECT_EQ(list[1].Text, "https://w.l");
  EXPECT_EQ(list[0].Name, "b.bin");
  EXPECT_EQ(desktop_.calls().back(), "notify Telefondan dosyalar geldi|2 dosya: big.txt …");
}

TEST_F(Shortcut, ManyHeldBackFilesStayIdentical) {
  // 20 files of 1 MiB: beyond 16 MiB they wait in temporary files; every byte arrives.
  std::vector<test::FormPart> parts;
  for (int i = 0; i < 20; ++i) {
    parts.push_back(filePart("f", "f" + std::to_string(i) + ".bin",
                             std::string(1024 * 1024, static_cast<char>('A' + i)),
                             "application/x-thing"));
  }
  auto ex = send(formType(), multipartBody(parts));
  EXPECT_EQ(ex.status(), 200);
  ASSERT_EQ(filesIn(incoming()).size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(readFile(incoming() / ("f" + std::to_string(i) + ".bin")),
              std::string(1024 * 1024, static_cast<char>('A' + i)));
  }
}

TEST_F(Shortcut, JsonUrlEncodedAndRawForms) {
  send("application/json", "{\"metin\":\"from metin\"}");
  send("application/json", "{\"t\":\"\",\"text\":\"a\"}");
  EXPECT_EQ(send("application/json", "{\"t\":5}").status(), 400);
  EXPECT_EQ(send("application/json", "[\"t\"]").status(), 400);
  EXPECT_EQ(send("application/json; charset=utf-8", "{\"t\":\"  \"}").body, "PC'ye gönderildi ✓");
  send("application/x-www-form-urlencoded", "t=a+b&x=1");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a b", "a", "from metin"}));
  // Latin-1 from a script and a cut surrogate pair are stored as valid text.
  send("application/x-www-form-urlencoded", "t=caf%E9");
  send("application/json", R"({"t":"x\udc00"})");
  EXPECT_EQ(texts()[0], "x\ufffd");
  EXPECT_EQ(texts()[1], "caf\ufffd");

  send("video/quicktime", "movie bytes", {{"X-Filename", "clip.mov"}});
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"clip.mov"});
  EXPECT_EQ(items()[0].Mime, "video/quicktime");
  send("application/octet-stream", "doc",
       {{"Content-Disposition", "attachment; filename=\"rapor.pdf\""}});
  EXPECT_EQ(items()[0].Name, "rapor.pdf");
  send("text/plain", "raw text");
  send("", "untyped text");
  EXPECT_EQ(texts()[0], "untyped text");
  EXPECT_EQ(texts()[1], "raw text");
}

TEST_F(Shortcut, BrokenBodies) {
  // Multipart: held-back files are dropped; the answer is the reader's text.
  const std::string body =
      multipartBody({filePart("f", "note.txt", "small note"), field("t", "x")});
  test::FakeExchange ex =
      call(handleShortcut, post("/api/s", formType()), {body.substr(0, body.find("x\r\n--") + 1)});
  EXPECT_EQ(ex.status(), 400);
  EXPECT_EQ(ex.body, "multipart: body ended inside a part\n");
  EXPECT_TRUE(items().empty());

  // Raw: a body that breaks off stores nothing.
  test::FakeExchange raw = call(handleShortcut, post("/api/s", "text/plain"), {"half a te"},
                                make_error_code(boost::system::errc::connection_reset));
  EXPECT_EQ(raw.status(), 500);
  EXPECT_TRUE(raw.body.starts_with("reading the request body failed: ")) << raw.body;
  EXPECT_TRUE(items().empty());
}

}  // namespace
}  // namespace ravo::api
