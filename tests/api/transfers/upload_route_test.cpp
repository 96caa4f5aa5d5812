/*
 * Sends multipart bodies through the upload handler and compares the reply with the files, the
 * history entries and the desktop calls it causes. A file part ends as a file plus an entry; a
 * text part for the PC ends as an entry and on the clipboard. Bodies that stop early show which
 * parts survive: those that were complete before the cut.
 */
#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

using test::field;
using test::filePart;
using test::multipartBody;

class Upload : public test::TransferTest {};

TEST_F(Upload, FilesAndTextFromThePhone) {
  // Three of the four parts count, as the field "other" leaves no entry. The last file name loses
  // its Windows folders and takes its extension from image/heic, which gives b.heic.
  const std::string body = multipartBody(
      {filePart("f", "a.jpg", std::string(300000, 'a'), "image/jpeg"), field("t", "merhaba\r\n"),
       field("other", "ignored"), filePart("f", "C:\\Users\\x\\b", "bbb", "image/heic")});
  // Byte 1000 lies inside the content of a.jpg, so one part has to be put together from two
  // chunks.
  auto ex = call(handleUpload, post("/api/upload", formType()),
                 {body.substr(0, 1000), body.substr(1000)});
  EXPECT_EQ(ex.status(), 200);
  const auto list = items();
  ASSERT_EQ(list.size(), 3u);
  // The list is newest first, so list[2] is a.jpg and list[0] is b.heic. The reply names files in
  // body order and leaves out the text, list[1].
  EXPECT_EQ(ex.body, "{\"ids\":[\"" + list[2].ID + "\",\"" + list[0].ID + "\"],\"ok\":true}\n");
  EXPECT_EQ(filesIn(incoming()), (std::vector<std::string>{"a.jpg", "b.heic"}));
  EXPECT_EQ(list[1].Kind, "text");
  EXPECT_EQ(list[1].Text, "merhaba");
  // The ignore mark has to come before the clipboard write, or a poll in between could take the
  // text for a new copy. The two files share one notification.
  EXPECT_EQ(
      desktop_.calls(),
      (std::vector<std::string>{
          "ignoreNextClip merhaba", "setClipboardText merhaba",
          "notify Telefondan metin|merhaba\n(PC panosuna kopyalandı — Ctrl+V ile yapıştırın)|phone",
          "notify Telefondan dosyalar geldi|2 dosya: a.jpg …"}));
}

TEST_F(Upload, DestinationFromTheQueryOrTheCaller) {
  const std::string body = multipartBody({filePart("f", "x.txt", "x")});
  // With no "to" in the query the address decides: loopback is the PC itself, so the file goes out
  // to the phone.
  auto fromPc = call(handleUpload, post("/api/upload", formType(), "127.0.0.1"), {body});
  EXPECT_EQ(fromPc.status(), 200);
  EXPECT_EQ(items()[0].Dir, "out");
  EXPECT_EQ(filesIn(outgoing()), std::vector<std::string>{"x.txt"});

  auto toPhone = call(handleUpload, post("/api/upload?to=phone", formType()), {body});
  EXPECT_EQ(toPhone.status(), 200);
  // The second x.txt gets a number instead of replacing the first, and sorts ahead because a space
  // comes before a dot.
  EXPECT_EQ(filesIn(outgoing()), (std::vector<std::string>{"x (2).txt", "x.txt"}));
  EXPECT_TRUE(desktop_.calls().empty());  // no balloon for files offered to the phone

  auto other = call(handleUpload, post("/api/upload?to=tablet", formType()), {body});
  EXPECT_EQ(other.status(), 400);
  EXPECT_EQ(other.body, "\"to\" yalnızca \"pc\" ya da \"phone\" olabilir\n");
  // The refused upload added nothing: the two entries are those of the calls before it.
  EXPECT_EQ(items().size(), 2u);
}

TEST_F(Upload, RefusalsBeforeTheBody) {
  auto get = call(handleUpload, test::makeRequest("GET", "/api/upload"));
  EXPECT_EQ(get.status(), 405);
  EXPECT_EQ(get.body, "POST\n");
  EXPECT_EQ(get.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(call(handleUpload, post("/api/upload", "text/plain")).body,
            "request Content-Type isn't multipart/form-data\n");
  EXPECT_EQ(call(handleUpload, post("/api/upload", "multipart/form-data")).body,
            "no multipart boundary param in Content-Type\n");
  // A body without files is accepted, but ids is then null and not an empty list.
  auto onlyText =
      call(handleUpload, post("/api/upload", formType()), {multipartBody({field("t", "hi")})});
  EXPECT_EQ(onlyText.body, "{\"ids\":null,\"ok\":true}\n");
}

TEST_F(Upload, BrokenBodiesKeepEarlierFilesAndLeaveNoPartialOne) {
  const std::string body =
      multipartBody({filePart("f", "first.bin", "1111"), filePart("f", "second.bin", "2222222")});
  // The digit 2 first occurs in the second file's content, so the cut leaves three of its seven
  // bytes.
  const std::size_t inSecond = body.find("2222") + 3;
  auto cutInFile = call(handleUpload, post("/api/upload", formType()), {body.substr(0, inSecond)});
  // A cut inside a file surfaces while that file is being saved, hence 500; the cut between parts
  // further down gives 400.
  EXPECT_EQ(cutInFile.status(), 500);
  EXPECT_EQ(cutInFile.body, "kaydedilemedi: multipart: body ended inside a part\n");
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"first.bin"});

  // Cut inside the headers of a third part: the second file is complete.
  const std::string three =
      multipartBody({filePart("f", "first.bin", "1111"), filePart("f", "second.bin", "2222222"),
                     filePart("f", "third.bin", "3")});
  // Twenty characters before "third" is the start of name="f", so the header line breaks off after
  // "form-data; ".
  const std::size_t betweenParts = three.find("third") - 20;
  auto cutBetween =
      call(handleUpload, post("/api/upload", formType()), {three.substr(0, betweenParts)},
           make_error_code(boost::system::errc::connection_reset));
  EXPECT_EQ(cutBetween.status(), 400);
  EXPECT_TRUE(cutBetween.body.starts_with("yükleme yarıda kesildi: multipart: "))
      << cutBetween.body;
  // first.bin was already there from the call above, so this call's copy is numbered.
  EXPECT_EQ(filesIn(incoming()),
            (std::vector<std::string>{"first (2).bin", "first.bin", "second.bin"}));
  EXPECT_EQ(items().size(), 3u);
  // A broken upload raises no notification, even for the files that were kept.
  EXPECT_TRUE(desktop_.calls().empty());
}

TEST_F(Upload, TextPartsAreCappedAndNotDeliveredWhenCut) {
  // One MiB over the cap: the text is shortened to 4 MiB and still accepted with 200, not refused.
  const std::string big(5 * 1024 * 1024, 'k');
  auto capped =
      call(handleUpload, post("/api/upload", formType()), {multipartBody({field("t", big)})});
  EXPECT_EQ(capped.status(), 200);
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].Text.size(), 4u * 1024 * 1024);

  // Cutting at the word "cut" leaves readable text, yet it must not be stored as if it were whole;
  // the entry count stays at 1.
  const std::string body = multipartBody({field("t", "a secret that was cut")});
  auto cut =
      call(handleUpload, post("/api/upload", formType()), {body.substr(0, body.find("cut"))});
  EXPECT_EQ(cut.status(), 400);
  EXPECT_EQ(cut.body, "yükleme yarıda kesildi: multipart: body ended inside a part\n");
  EXPECT_EQ(items().size(), 1u);
}

}  // namespace
}  // namespace ravo::api
