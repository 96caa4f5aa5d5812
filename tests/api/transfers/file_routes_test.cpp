/*
 * Checks how a history item's file is sent to a client: the names in the Content-Disposition
 * header, the choice between showing and downloading, the content type, ranges, and the answers
 * when there is nothing to send. The name helpers are tested directly. The route cases put a real
 * file in the outgoing folder, add an item for it to the store and call handleFile without the
 * router, so no access check runs.
 */
#include "api/content_disposition.hpp"
#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

TEST(ContentDisposition, AsciiNameAndPercentEncoding) {
  // The two bytes of "ğ" (C4 9F) become one underscore but two percent groups.
  EXPECT_EQ(asciiName("Fotoğraf 1.jpg"), "Foto_raf 1.jpg");
  EXPECT_EQ(percentEncodedName("Fotoğraf 1.jpg"), "Foto%C4%9Fraf%201.jpg");
  // A quote or backslash would break the quoted name and becomes "_", as does the stray byte FF.
  // The control byte 01 passes through.
  EXPECT_EQ(asciiName("a\"b\\c\x01\xFF.txt"), "a_b_c\x01_.txt");
  // The explicit length of 7 keeps the text going past the NUL. CR, LF and NUL become "_", and the
  // tab stays.
  EXPECT_EQ(asciiName(std::string("x\r\ny\0z\t", 7)), "x__y_z\t");
  EXPECT_EQ(percentEncodedName("a\"b\\c;,?%()/.txt"), "a%22b%5Cc%3B%2C%3F%25%28%29%2F.txt");
  EXPECT_EQ(percentEncodedName("-_.~$&+:=@AZaz09"), "-_.~$&+:=@AZaz09");
  // Both forms are sent: the ASCII name for clients that know only filename, and the UTF-8 one in
  // filename*.
  EXPECT_EQ(contentDisposition(true, "x y"),
            "attachment; filename=\"x y\"; filename*=UTF-8''x%20y");
  // The check ignores letter case and parameters such as "; charset=utf-8".
  for (std::string_view t : {"text/html; charset=utf-8", "IMAGE/SVG+XML", "application/xhtml+xml",
                             "text/xml", "application/xml"}) {
    EXPECT_TRUE(isActiveContent(t)) << t;
  }
  for (std::string_view t :
       {"image/jpeg", "video/mp4", "text/plain; charset=utf-8", "application/pdf", ""}) {
    EXPECT_FALSE(isActiveContent(t)) << t;
  }
}

class Files : public test::TransferTest {
 protected:
  // Writes the file and adds an outgoing item that points to it. An empty `mime` leaves the type
  // for the route to find. The ID is read only after addItem, since nothing here sets it.
  std::string addFile(std::string name, std::string bytes, std::string mime = "") {
    std::filesystem::create_directories(outgoing());
    const auto path = outgoing() / name;
    // The temporary stream closes at the end of this statement, so the bytes are on file before a
    // request reads them.
    std::ofstream(path, std::ios::binary) << bytes;
    auto item = std::make_shared<Item>();
    item->Kind = "file";
    item->Dir = "out";
    item->Name = name;
    item->Path = path.string();
    item->Mime = std::move(mime);
    store_.addItem(item);
    return item->ID;
  }
  // Asks as a phone would. The no-store set in advance lets the cases tell whether the handler
  // replaces it, keeps it or removes it.
  test::FakeExchange get(std::string target,
                         std::vector<std::pair<std::string, std::string>> headers = {}) {
    http::Request r = test::makeRequest("GET", std::move(target), "10.213.7.2");
    for (auto& [n, v] : headers) r.headers.add(n, v);
    test::FakeExchange ex(std::move(r));
    ex.responseHeaders().set("Cache-Control", "no-store");  // as the access check leaves it
    ex.run([&](test::FakeExchange& e) { return handleFile(ctx_, e); });
    return ex;
  }
};

TEST_F(Files, ServesTheItemsFileInlineOrAsDownload) {
  const std::string id = addFile("Fotoğraf 1.jpg", "JPEGDATA", "image/jpeg");
  // The name in the path is ignored: the item is found by its ID, and the headers below carry its
  // own name and type.
  auto ex = get("/f/" + id + "/whatever-name.txt");
  EXPECT_EQ(ex.status(), 200);
  EXPECT_EQ(ex.body, "JPEGDATA");
  EXPECT_EQ(ex.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(ex.header("Cache-Control"), "private, max-age=3600");
  EXPECT_EQ(ex.header("Content-Disposition"),
            "inline; filename=\"Foto_raf 1.jpg\"; filename*=UTF-8''Foto%C4%9Fraf%201.jpg");
  // nosniff holds the browser to the declared type, and sandbox opens the file with scripts off
  // and in an origin of its own.
  EXPECT_EQ(ex.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(ex.header("Content-Security-Policy"), "sandbox");
  EXPECT_EQ(ex.header("Accept-Ranges"), "bytes");
  EXPECT_FALSE(ex.header("Last-Modified").empty());
  EXPECT_TRUE(get("/f/" + id + "?dl=1").header("Content-Disposition").starts_with("attachment;"));
  // Only "1" asks for a download; other values leave the file inline.
  EXPECT_TRUE(get("/f/" + id + "?dl=true").header("Content-Disposition").starts_with("inline;"));

  // Both ends of a range count, so 0-1 is two bytes.
  auto range = get("/f/" + id, {{"Range", "bytes=0-1"}});
  EXPECT_EQ(range.status(), 206);
  EXPECT_EQ(range.body, "JP");
  // Sending back the date just received means the file is not newer, hence 304.
  auto again = get("/f/" + id, {{"If-Modified-Since", ex.header("Last-Modified")}});
  EXPECT_EQ(again.status(), 304);
}

TEST_F(Files, TypesFromTheTableOrSniffingAndActiveContentAsDownload) {
  EXPECT_EQ(get("/f/" + addFile("notes.txt", "hi")).header("Content-Type"),
            "text/plain; charset=utf-8");
  // Without an extension the type comes from the content, here the PNG signature.
  EXPECT_EQ(get("/f/" + addFile("noext", "\x89PNG\r\n\x1A\nxxxx")).header("Content-Type"),
            "image/png");
  auto page = get("/f/" + addFile("page.html", "<script>alert(1)</script>"));
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(page.header("Content-Disposition").starts_with("attachment;"));
  // A page recognised only by its content is still sent as a download.
  auto sniffedPage = get("/f/" + addFile("upload", "<html><body>"));
  EXPECT_TRUE(sniffedPage.header("Content-Disposition").starts_with("attachment;"));
  // The item's own Mime makes this an SVG, although the name ends in .dat.
  auto svg = get("/f/" + addFile("x.dat", "<svg/>", "image/svg+xml"));
  EXPECT_TRUE(svg.header("Content-Disposition").starts_with("attachment;"));
}

TEST_F(Files, MissingItemsAndFiles) {
  auto none = get("/f/");
  EXPECT_EQ(none.status(), 404);
  EXPECT_EQ(none.body, "404 page not found\n");
  EXPECT_EQ(get("/f/unknownid").status(), 404);
  auto text = std::make_shared<Item>();
  text->Kind = "text";
  text->Dir = "out";
  text->Text = "t";
  store_.addItem(text);
  // A text item exists in the history but has no file, so it answers like an unknown ID.
  EXPECT_EQ(get("/f/" + text->ID).body, "404 page not found\n");

  const std::string id = addFile("gone.jpg", "x");
  std::filesystem::remove(outgoing() / "gone.jpg");
  auto gone = get("/f/" + id);
  EXPECT_EQ(gone.status(), 404);
  // An item whose file has gone gets its own message instead of the general 404, and no-store
  // stays so that the answer is not cached.
  EXPECT_EQ(gone.body, "Dosya PC'de bulunamadı (taşınmış ya da silinmiş olabilir).\n");
  EXPECT_EQ(gone.header("Cache-Control"), "no-store");
  // The text item and gone.jpg: a failed request does not remove the item from the history.
  EXPECT_EQ(items().size(), 2u);

  // Ten bytes have positions 0 to 9, so a range from 10 starts past the end. The answer gives the
  // real size, and the Cache-Control set in advance is dropped.
  auto beyond = get("/f/" + addFile("ten.bin", "0123456789"), {{"Range", "bytes=10-"}});
  EXPECT_EQ(beyond.status(), 416);
  EXPECT_EQ(beyond.header("Content-Range"), "bytes */10");
  EXPECT_EQ(beyond.header("Cache-Control"), "");
}

}  // namespace
}  // namespace ravo::api
