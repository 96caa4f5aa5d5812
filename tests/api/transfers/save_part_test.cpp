#include "api/save_part.hpp"

#include "transfer_fixture.hpp"

namespace ravo::api {
namespace {

using test::TransferTest;

TEST(CameraNames, GenericPhoneNamesGetTheLocalTimeStamp) {
  std::tm t{};
  t.tm_year = 2025 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 14, t.tm_min = 3, t.tm_sec = 7;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"image.jpg", "IMG_20250305_140307.jpg"},   {"IMAGE.JPG", "IMG_20250305_140307.JPG"},
      {"image.jpeg", "IMG_20250305_140307.jpeg"}, {"Image.PNG", "IMG_20250305_140307.PNG"},
      {"image.heic", "IMG_20250305_140307.heic"}, {"FullSizeRender.MOV", "IMG_20250305_140307.MOV"},
      {"fullsizerender", "IMG_20250305_140307"},  {"image.gif", "image.gif"},
      {"my image.jpg", "my image.jpg"},           {"dir/image.jpg", "dir/image.jpg"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(cameraName(in, t), out) << in;
}

TEST(MissingExtension, LastExtensionOfTheTypeInByteOrder) {
  http::initTypeTable("/etc/mime.types");
  EXPECT_EQ(withTypeExtension("photo", "image/jpeg"), "photo.jpg");  // .jfif .jpe .jpeg .jpg
  EXPECT_EQ(withTypeExtension("x", "image/heic"), "x.heic");
  EXPECT_EQ(withTypeExtension("x", "Image/HEIC; q=1"), "x.heic");
  EXPECT_EQ(withTypeExtension("x.", "image/jpeg"), "x.");
  EXPECT_EQ(withTypeExtension("x.bin", "image/jpeg"), "x.bin");
  EXPECT_EQ(withTypeExtension("x", ""), "x");
  EXPECT_EQ(withTypeExtension("x", "image/jpeg; broken"), "x");
  EXPECT_EQ(withTypeExtension("x", "no/such-type"), "x");
  // The generic type names no format, whatever extension the type list gives it.
  EXPECT_EQ(withTypeExtension("dosya", "application/octet-stream"), "dosya");
}

class FailingSource : public ByteSource {
 public:
  Task<SourceRead> read(std::span<char> out) override {
    if (sent_ >= 3) co_return SourceRead{0, "connection reset"};
    sent_ += 1;
    const std::size_t n = std::min<std::size_t>(out.size(), 700 * 1024);
    std::fill_n(out.data(), n, 'v');
    co_return SourceRead{n, {}};
  }

 private:
  int sent_ = 0;
};

class SavePart : public TransferTest {
 protected:
  SavedPart save(ByteSource& source, std::string name, std::string ctype, std::string to = "pc") {
    SavedPart out;
    test::FakeExchange ex(test::makeRequest("POST", "/"));
    ex.run([&](test::FakeExchange&) -> Task<void> {
      out = co_await savePart(ctx_, source, name, ctype, to, "app");
    });
    return out;
  }
};

TEST_F(SavePart, StoresTheBytesAndTheItem) {
  MemorySource bytes("hello");
  SavedPart saved = save(bytes, "notes", "text/plain");
  ASSERT_TRUE(saved.item) << saved.error;
  EXPECT_EQ(saved.item->Name, "notes.txt");
  EXPECT_EQ(saved.item->Mime, "text/plain; charset=utf-8");
  EXPECT_EQ(saved.item->Size, 5);
  EXPECT_EQ(saved.item->Dir, "in");
  EXPECT_EQ(saved.item->Src, "app");
  EXPECT_FALSE(saved.item->Ref);
  EXPECT_EQ(readFile(incoming() / "notes.txt"), "hello");
  ASSERT_EQ(items().size(), 1u);
  EXPECT_EQ(items()[0].ID, saved.item->ID);

  // The same name again gets the next free one; "phone" goes to the outgoing folder.
  MemorySource again("x");
  EXPECT_EQ(save(again, "notes.txt", "").item->Name, "notes (2).txt");
  MemorySource out("y");
  SavedPart offered = save(out, "a.unknownext", "application/x-thing", "phone");
  EXPECT_EQ(offered.item->Dir, "out");
  EXPECT_EQ(offered.item->Mime, "application/x-thing");
  EXPECT_EQ(filesIn(outgoing()), std::vector<std::string>{"a.unknownext"});

  MemorySource none("");
  SavedPart empty = save(none, "", "");
  EXPECT_EQ(empty.item->Name, "dosya");
  EXPECT_EQ(empty.item->Mime, "");
  EXPECT_EQ(empty.item->Size, 0);
}

// Yields a few bytes and then hands control to the test, to look at the folder mid-transfer.
class PausingSource : public ByteSource {
 public:
  explicit PausingSource(std::function<void()> atPause) : atPause_(std::move(atPause)) {}
  Task<SourceRead> read(std::span<char> out) override {
    if (calls_++ == 0) {
      out[0] = 'n';
      co_return SourceRead{1, {}};
    }
    if (calls_ == 2) atPause_();
    co_return SourceRead{0, {}};
  }

 private:
  std::function<void()> atPause_;
  int calls_ = 0;
};

class ThrowingSource : public ByteSource {
 public:
  Task<SourceRead> read(std::span<char> out) override {
    if (thrown_) co_return SourceRead{0, {}};
    thrown_ = true;
    out[0] = 'x';
    throw std::runtime_error("source broke");
  }

 private:
  bool thrown_ = false;
};

TEST_F(SavePart, ABrokenStreamLeavesNoFileAndNoItem) {
  FailingSource source;
  SavedPart saved = save(source, "video.mov", "video/quicktime");
  EXPECT_FALSE(saved.item);
  EXPECT_EQ(saved.error, "connection reset");
  EXPECT_TRUE(filesIn(incoming()).empty());  // no temporary file either
  EXPECT_TRUE(items().empty());

  ThrowingSource throwing;
  EXPECT_THROW(save(throwing, "a.txt", ""), std::runtime_error);
  EXPECT_TRUE(filesIn(incoming()).empty());
  EXPECT_TRUE(items().empty());
}

TEST_F(SavePart, TheFileIsHiddenUntilCompleteAndNamedThen) {
  std::vector<std::string> midway;
  PausingSource source([&] {
    midway = filesIn(incoming());
    // Another transfer finished under the same name meanwhile: it is not replaced.
    std::ofstream(incoming() / "clip.mov") << "other";
  });
  SavedPart saved = save(source, "clip.mov", "");
  ASSERT_TRUE(saved.item) << saved.error;
  ASSERT_EQ(midway.size(), 1u);
  EXPECT_TRUE(midway[0].starts_with(".ravo-part-")) << midway[0];
  EXPECT_EQ(saved.item->Name, "clip (2).mov");
  EXPECT_EQ(readFile(incoming() / "clip.mov"), "other");
  EXPECT_EQ(readFile(incoming() / "clip (2).mov"), "n");
  EXPECT_EQ(filesIn(incoming()), (std::vector<std::string>{"clip (2).mov", "clip.mov"}));
}

TEST_F(SavePart, NamesAreValidUtf8OnDiskAndInTheItem) {
  MemorySource bytes("x");
  SavedPart saved = save(bytes, "caf\xe9.txt", "");  // Latin-1 from an old client
  ASSERT_TRUE(saved.item) << saved.error;
  EXPECT_EQ(saved.item->Name, "caf\ufffd.txt");
  EXPECT_EQ(filesIn(incoming()), std::vector<std::string>{"caf\ufffd.txt"});
}

TEST_F(SavePart, AFolderThatCannotBeMadeIsReportedWithoutThePCsPath) {
  std::ofstream(dir_ / "save") << "a file where the save folder should be";
  MemorySource bytes("x");
  SavedPart saved = save(bytes, "a.txt", "");
  EXPECT_FALSE(saved.item);
  EXPECT_NE(saved.error.find("Gelenler/a.txt"), std::string::npos) << saved.error;
  EXPECT_EQ(saved.error.find(dir_.string()), std::string::npos) << saved.error;
}

}  // namespace
}  // namespace ravo::api
