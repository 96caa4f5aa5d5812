#include "api/share_target.hpp"
#include "api/manifest.hpp"
#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

using test::field;
using test::filePart;
using test::multipartBody;

TEST(SharedText, ComposedFromTextLinkAndTitle) {
  EXPECT_EQ(composeSharedText(" look: https://x.y/a ", "https://x.y/a", "T", false),
            "look: https://x.y/a");
  EXPECT_EQ(composeSharedText("look", "https://x.y/a", "T", false), "look\nhttps://x.y/a");
  EXPECT_EQ(composeSharedText("", "https://x.y/a", "T", false), "https://x.y/a");
  EXPECT_EQ(composeSharedText(" ", "", " Title ", false), "Title");
  EXPECT_EQ(composeSharedText("", "", "Title", true), "");
}

TEST(Manifest, ExactBytes) {
  EXPECT_EQ(manifestBytes(""),
            "{\"background_color\":\"#0f1115\",\"description\":\"Telefon ile bilgisayar arasında "
            "kablosuz dosya ve "
            "metin "
            "aktarımı\",\"display\":\"standalone\",\"icons\":[{\"sizes\":\"180x180\",\"src\":\"/"
            "icon.png\","
            "\"type\":\"image/png\"},{\"purpose\":\"any\",\"sizes\":\"192x192\",\"src\":\"/"
            "icon-192.png\",\"type\":"
            "\"image/png\"},{\"purpose\":\"any\",\"sizes\":\"512x512\",\"src\":\"/"
            "icon-512.png\",\"type\":\"image/"
            "png\"}],\"id\":\"/\",\"name\":\"Ravo\",\"scope\":\"/"
            "\",\"share_target\":{\"action\":\"/share\","
            "\"enctype\":\"multipart/"
            "form-data\",\"method\":\"POST\",\"params\":{\"files\":[{\"accept\":[\"*/*\"],"
            "\"name\":\"f\"}],\"text\":\"text\",\"title\":\"title\",\"url\":\"url\"}},\"short_"
            "name\":\"Ravo\","
            "\"start_url\":\"/\",\"theme_color\":\"#0f1115\"}\n");
  const std::string keyed = manifestBytes("abc");
  EXPECT_NE(keyed.find("\"action\":\"/share?k=abc\""), std::string::npos);
  EXPECT_NE(keyed.find("\"start_url\":\"/?k=abc\""), std::string::npos);
}

class Share : public test::TransferTest {};

TEST_F(Share, ManifestCarriesTheKeyOnlyWhenItIsRight) {
  auto right = call(handleManifest, test::makeRequest("GET", "/manifest.json?k=abcdefghjkmn"));
  EXPECT_EQ(right.header("Content-Type"), "application/manifest+json");
  EXPECT_EQ(right.header("Cache-Control"), "");
  EXPECT_EQ(right.body, manifestBytes("abcdefghjkmn"));
  EXPECT_EQ(call(handleManifest, test::makeRequest("GET", "/manifest.json?k=wrong")).body,
            manifestBytes(""));
}

TEST_F(Share, FilesAndTextRedirectWithTheCount) {
  const std::string body =
      multipartBody({field("title", "Başlık"), field("text", "bak"), field("url", "https://e.x/1"),
                     filePart("f", "p1.jpg", "11", "image/jpeg"),
                     filePart("f", "p2.jpg", "22", "image/jpeg"), filePart("f", "empty.bin", "")});
  auto ex = call(handleShareTarget, post("/share?k=abcdefghjkmn", formType()), {body});
  EXPECT_EQ(ex.status(), 303);
  EXPECT_EQ(ex.header("Location"), "/?k=abcdefghjkmn&sent=3");
  EXPECT_EQ(ex.body, "");
  EXPECT_EQ(filesIn(incoming()), (std::vector<std::string>{"p1.jpg", "p2.jpg"}));
  const auto list = items();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Text, "bak\nhttps://e.x/1");
  EXPECT_EQ(list[0].Src, "share");
  const auto calls = desktop_.calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3], "notify Telefondan dosyalar geldi|2 dosya: p1.jpg …");
}

TEST_F(Share, GetRedirectsToThePageAndBrokenBodiesAreRefused) {
  auto get = call(handleShareTarget, test::makeRequest("GET", "/share"));
  EXPECT_EQ(get.status(), 303);
  EXPECT_EQ(get.header("Location"), "/?k=abcdefghjkmn");
  EXPECT_EQ(get.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(get.body, "<a href=\"/?k=abcdefghjkmn\">See Other</a>.\n");

  auto nothing =
      call(handleShareTarget, post("/share", formType()), {multipartBody({field("other", "x")})});
  EXPECT_EQ(nothing.header("Location"), "/?k=abcdefghjkmn&sent=0");
  auto titleAndPhoto = call(handleShareTarget, post("/share", formType()),
                            {multipartBody({field("title", "T"), filePart("f", "p.png", "png")})});
  EXPECT_EQ(titleAndPhoto.header("Location"), "/?k=abcdefghjkmn&sent=1");
  EXPECT_EQ(items().size(), 1u);

  EXPECT_EQ(call(handleShareTarget, post("/share", "text/plain")).status(), 400);
  const std::string body = multipartBody({filePart("f", "a.bin", "aaaa"), field("text", "lost")});
  auto cut =
      call(handleShareTarget, post("/share", formType()), {body.substr(0, body.find("lost"))});
  EXPECT_EQ(cut.status(), 400);
  EXPECT_TRUE(cut.body.starts_with("aktarım yarıda kesildi: ")) << cut.body;
  EXPECT_EQ(items().size(), 2u);  // the file before the cut stays, the text is not delivered
}

}  // namespace
}  // namespace ravo::api
