// The clipboard bridge against Wine's clipboard.
#include "desktop/win32/clipboard.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "desktop/win32/clipboard_blocks.hpp"

namespace ravo::win {
namespace {

// The raw bytes of one clipboard format, read straight through the system.
std::string formatBytes(UINT format) {
  std::string bytes;
  if (!::OpenClipboard(nullptr)) return "not opened";
  if (HANDLE h = ::GetClipboardData(format)) {
    const auto* p = static_cast<const char*>(::GlobalLock(h));
    if (p) bytes.assign(p, ::GlobalSize(h));
    ::GlobalUnlock(h);
  }
  ::CloseClipboard();
  return bytes;
}

// Puts blocks on the clipboard as another program would.
void putFormats(const std::vector<std::pair<UINT, std::string>>& blocks) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  for (const auto& [format, data] : blocks) {
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, data.size());
    std::memcpy(::GlobalLock(h), data.data(), data.size());
    ::GlobalUnlock(h);
    ::SetClipboardData(format, h);
  }
  ::CloseClipboard();
}

UINT named(const wchar_t* name) {
  return ::RegisterClipboardFormatW(name);
}

TEST(Win32Clipboard, TextRoundTripWithCrLfLineBreaks) {
  Clipboard clipboard;
  const auto before = clipboard.sequenceNumber();
  ASSERT_EQ(clipboard.setText("a\nb\r\nç😀"), "");
  EXPECT_NE(clipboard.sequenceNumber(), before);
  EXPECT_EQ(formatBytes(CF_UNICODETEXT), utf16Bytes("a\r\nb\r\nç😀"));
  EXPECT_EQ(clipboard.readText(), "a\r\nb\r\nç😀");
}

TEST(Win32Clipboard, TextStopsAtAnEmbeddedZeroUnitAndFilesAreNoText) {
  Clipboard clipboard;
  putFormats({{CF_UNICODETEXT, std::string("a\0b\0\0\0c\0d\0\0\0", 12)}});
  EXPECT_EQ(clipboard.readText(), "ab");

  ASSERT_EQ(clipboard.setFiles({"C:\\x\\a.txt"}), "");
  EXPECT_EQ(formatBytes(CF_HDROP), dropFilesBlock({"C:\\x\\a.txt"}));
  EXPECT_EQ(formatBytes(named(L"Preferred DropEffect")), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(clipboard.readText(), std::nullopt);
}

TEST(Win32Clipboard, PasswordManagerContentIsNotRead) {
  Clipboard clipboard;
  const std::string secret = utf16Bytes("hunter2");
  const std::pair<UINT, std::string> marks[] = {
      {named(L"ExcludeClipboardContentFromMonitorProcessing"), std::string(4, '\0')},
      {named(L"Clipboard Viewer Ignore"), std::string(4, '\0')},
      {named(L"CanIncludeInClipboardHistory"), std::string(4, '\0')},
  };
  for (const auto& mark : marks) {
    putFormats({{CF_UNICODETEXT, secret}, mark});
    EXPECT_EQ(clipboard.readText(), std::nullopt) << mark.first;
  }
  putFormats({{CF_UNICODETEXT, secret},
              {named(L"CanIncludeInClipboardHistory"), std::string("\x01\0\0\0", 4)}});
  EXPECT_EQ(clipboard.readText(), "hunter2");
}

// Another program holds the clipboard open for a window of its own (here another thread, which
// Windows treats the same): the bridge's retries get through when it lets go within about half a
// second, and the caller hears "pano meşgul" when it does not.
class ClipboardHolder {
 public:
  ClipboardHolder() {
    std::promise<bool> opened;
    auto openedResult = opened.get_future();
    thread_ = std::thread([this, opened = std::move(opened)]() mutable {
      HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
      const bool ok = window && ::OpenClipboard(window);
      opened.set_value(ok);
      release_.get_future().wait();
      if (ok) ::CloseClipboard();
      if (window) ::DestroyWindow(window);
    });
    holding = openedResult.get();
  }
  ~ClipboardHolder() { letGo(); }
  void letGo() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }
  bool holding = false;

 private:
  std::promise<void> release_;
  std::thread thread_;
};

TEST(Win32Clipboard, ABusyClipboardIsWaitedForAndThenReportedBusy) {
  Clipboard clipboard;
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.holding);
    std::thread letGoSoon([&holder] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      holder.letGo();
    });
    EXPECT_EQ(clipboard.setText("sonra ş"), "");
    letGoSoon.join();
  }
  EXPECT_EQ(clipboard.readText(), "sonra ş");

  ClipboardHolder holder;
  ASSERT_TRUE(holder.holding);
  EXPECT_EQ(clipboard.setText("olmaz"), "pano meşgul");
  EXPECT_EQ(clipboard.setFiles({"C:\\x\\a.txt"}), "pano meşgul");
  EXPECT_EQ(clipboard.readText(), std::nullopt);
  holder.letGo();
  EXPECT_EQ(clipboard.readText(), "sonra ş");
}

}  // namespace
}  // namespace ravo::win
