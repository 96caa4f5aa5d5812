#include "desktop/win32/clipboard.hpp"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "desktop/clipboard_watch.hpp"
#include "desktop/win32/clipboard_blocks.hpp"
#include "platform/system_library.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

constexpr UINT kUnicodeText = 13;                 // CF_UNICODETEXT
constexpr UINT kFileList = 15;                    // CF_HDROP
constexpr UINT kAllocFlags = 0x0042;              // GMEM_MOVEABLE | GMEM_ZEROINIT
constexpr SIZE_T kLongestText = SIZE_T{1} << 24;  // UTF-16 units

UINT registeredFormat(const wchar_t* name) {
  return RAVO_WINAPI(user32, RegisterClipboardFormatW)(name);
}

bool formatAvailable(UINT format) {
  return format != 0 && RAVO_WINAPI(user32, IsClipboardFormatAvailable)(format);
}

// Twenty tries 25 ms apart: about half a second for another program to let go.
bool openClip() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (RAVO_WINAPI(user32, OpenClipboard)(nullptr)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

void closeClip() {
  RAVO_WINAPI(user32, CloseClipboard)();
}

std::string putClip(UINT format, const std::string& data) {
  HGLOBAL block = ::GlobalAlloc(kAllocFlags, data.size());
  if (!block) return "bellek ayrılamadı";
  void* p = ::GlobalLock(block);
  if (!p) {
    ::GlobalFree(block);
    return "bellek kilitlenemedi";
  }
  std::memcpy(p, data.data(), data.size());
  ::GlobalUnlock(block);
  if (!RAVO_WINAPI(user32, SetClipboardData)(format, block)) {
    ::GlobalFree(block);
    return "panoya yazılamadı";
  }
  return {};
}

// Password managers mark what they copy so that clipboard watchers leave it alone.
bool markedPrivate() {
  if (formatAvailable(registeredFormat(L"ExcludeClipboardContentFromMonitorProcessing")) ||
      formatAvailable(registeredFormat(L"Clipboard Viewer Ignore")))
    return true;
  const UINT history = registeredFormat(L"CanIncludeInClipboardHistory");
  if (!formatAvailable(history)) return false;
  HANDLE h = RAVO_WINAPI(user32, GetClipboardData)(history);
  if (!h) return false;
  const void* p = ::GlobalLock(h);
  bool excluded = false;
  if (p && ::GlobalSize(h) >= sizeof(DWORD)) {
    DWORD value = 0;
    std::memcpy(&value, p, sizeof value);
    excluded = value == 0;
  }
  if (p) ::GlobalUnlock(h);
  return excluded;
}

}  // namespace

std::uint32_t Clipboard::sequenceNumber() const {
  return RAVO_WINAPI(user32, GetClipboardSequenceNumber)();
}

std::optional<std::string> Clipboard::readText() {
  std::lock_guard lock(mutex_);
  if (!formatAvailable(kUnicodeText)) return std::nullopt;
  if (!openClip()) return std::nullopt;
  std::optional<std::string> text;
  if (!markedPrivate()) {
    if (HANDLE h = RAVO_WINAPI(user32, GetClipboardData)(kUnicodeText)) {
      if (const auto* p = static_cast<const wchar_t*>(::GlobalLock(h))) {
        const SIZE_T units = ::GlobalSize(h) / 2;
        if (units != 0 && units <= kLongestText) text = utf8FromWideUnits(p, units);
        ::GlobalUnlock(h);
      }
    }
  }
  closeClip();
  return text;
}

std::string Clipboard::setText(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!openClip()) return "pano meşgul";
  RAVO_WINAPI(user32, EmptyClipboard)();
  std::string result = putClip(kUnicodeText, utf16Bytes(crlfLineBreaks(text)));
  closeClip();
  return result;
}

std::string Clipboard::setFiles(const std::vector<std::filesystem::path>& files) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(utf8FromPath(file));
  const std::string block = dropFilesBlock(paths);
  if (!openClip()) return "pano meşgul";
  RAVO_WINAPI(user32, EmptyClipboard)();
  std::string result = putClip(kFileList, block);
  if (result.empty()) {
    // DROPEFFECT_COPY: a paste copies the files. Without it the list still pastes.
    if (UINT effect = registeredFormat(L"Preferred DropEffect"))
      putClip(effect, std::string("\x01\x00\x00\x00", 4));
  }
  closeClip();
  return result;
}

}  // namespace ravo::win
