#include "desktop/win32/tray.hpp"

#include <windows.h>
// After windows.h, whose declarations it builds on.
#include <shellapi.h>

#include <algorithm>
#include <thread>

#include "desktop/win32/clipboard_blocks.hpp"
#include "platform/durable_file.hpp"
#include "platform/system_library.hpp"
#include "platform/utf8_path.hpp"
#include "platform/wide_text.hpp"

namespace ravo::win {
namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 1;  // 0x8001
constexpr UINT kBalloonClick = WM_USER + 5;    // NIN_BALLOONUSERCLICK
constexpr UINT kMenuFlags =
    0x01A2;  // TPM_RETURNCMD | TPM_NONOTIFY | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON

enum Command : UINT { kOpen = 1, kIncoming = 2, kAutostart = 3, kExit = 4, kFirewall = 5 };

static_assert(sizeof(NOTIFYICONDATAW) == 976, "NOTIFYICONDATAW as on 64-bit Windows");
static_assert(sizeof(WNDCLASSEXW) == 80, "WNDCLASSEXW as on 64-bit Windows");

Tray* activeTray = nullptr;

template <std::size_t N>
void copyUTF16(wchar_t (&target)[N], std::string_view text) {
  const std::u16string units = fitUtf16(text, N);
  std::copy(units.begin(), units.end(), target);
}

NOTIFYICONDATAW iconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (activeTray) return activeTray->handle(window, message, wParam, lParam);
  return RAVO_WINAPI(user32, DefWindowProcW)(window, message, wParam, lParam);
}

}  // namespace

Tray::Tray(const DesktopSetup& setup, Desktop& desktop)
    : config_(setup.config),
      exe_(utf8FromPath(setup.exe)),
      iconBytes_(setup.trayIcon),
      desktop_(desktop) {}

std::string Tray::pcViewAddress() const {
  const Config config = config_.get();
  return "http://127.0.0.1:" + std::to_string(config.Port) + "/?pc=1&k=" + config.Token;
}

void Tray::addIcon() {
  NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_));
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = static_cast<HICON>(icon_);
  copyUTF16(data.szTip, "Ravo — Telefon ⇄ PC  (" + config_.get().Host + ".local)");
  RAVO_WINAPI(shell32, Shell_NotifyIconW)(NIM_ADD, &data);
}

void Tray::removeIcon() {
  NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_));
  RAVO_WINAPI(shell32, Shell_NotifyIconW)(NIM_DELETE, &data);
}

void Tray::notify(const Balloon& balloon) {
  std::lock_guard lock(windowMutex_);
  if (!window_) return;
  NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_));
  data.uFlags = NIF_INFO;
  copyUTF16(data.szInfoTitle, balloon.title);
  copyUTF16(data.szInfo, balloon.text);
  data.dwInfoFlags = NIIF_INFO;
  RAVO_WINAPI(shell32, Shell_NotifyIconW)(NIM_MODIFY, &data);
}

void Tray::run(std::function<void()> exitProgram) {
  exitProgram_ = std::move(exitProgram);
  activeTray = this;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = wndProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"RavoTray";
  RAVO_WINAPI(user32, RegisterClassExW)(&windowClass);
  HWND window = RAVO_WINAPI(user32, CreateWindowExW)(0, L"RavoTray", L"Ravo", 0, 0, 0, 0, 0,
                                                     nullptr, nullptr, instance, nullptr);
  {
    std::lock_guard lock(windowMutex_);
    window_ = window;
  }
  taskbarCreated_ = RAVO_WINAPI(user32, RegisterWindowMessageW)(L"TaskbarCreated");

  // The icon goes through a file: LoadImageW reads icons of several sizes only from files.
  const auto iconFile = config_.dataDir() / "tray.ico";
  if (!iconBytes_.empty()) {
    replaceFileDurably(iconFile, iconBytes_, std::filesystem::perms(0644));
    icon_ = RAVO_WINAPI(user32, LoadImageW)(
        nullptr, iconFile.c_str(), IMAGE_ICON, RAVO_WINAPI(user32, GetSystemMetrics)(SM_CXSMICON),
        RAVO_WINAPI(user32, GetSystemMetrics)(SM_CYSMICON), LR_LOADFROMFILE);
  }
  addIcon();

  MSG message;
  while (static_cast<int>(RAVO_WINAPI(user32, GetMessageW)(&message, nullptr, 0, 0)) > 0) {
    RAVO_WINAPI(user32, TranslateMessage)(&message);
    RAVO_WINAPI(user32, DispatchMessageW)(&message);
  }
}

long long Tray::handle(void* windowHandle, unsigned message, unsigned long long wParam,
                       long long lParam) {
  HWND window = static_cast<HWND>(windowHandle);
  if (message == kCallbackMessage) {
    switch (LOWORD(lParam)) {
      case WM_CONTEXTMENU:
      case WM_RBUTTONUP:
        showMenu();
        break;
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case kBalloonClick:
        std::thread([this, address = pcViewAddress()] {
          desktop_.openAppWindow(address);
        }).detach();
        break;
      default:
        break;
    }
    return 0;
  }
  if (taskbarCreated_ != 0 && message == taskbarCreated_) {
    addIcon();
    return 0;
  }
  switch (message) {
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The session ends: Windows ends the process once this returns.
      if (wParam) exitProgram_();
      return 0;
    case WM_DESTROY:
      RAVO_WINAPI(user32, PostQuitMessage)(0);
      return 0;
    default:
      return RAVO_WINAPI(user32, DefWindowProcW)(window, message, wParam, lParam);
  }
}

void Tray::showMenu() {
  HWND window = static_cast<HWND>(window_);
  HMENU menu = RAVO_WINAPI(user32, CreatePopupMenu)();
  const auto append = [menu](UINT flags, UINT id, std::string_view text) {
    RAVO_WINAPI(user32, AppendMenuW)(menu, flags, id, wideFromUtf8(text).c_str());
  };
  const bool autostart = !desktop_.autostartValue().empty();
  append(MF_STRING, kOpen, "Ravo'yu aç");
  append(MF_STRING, kIncoming, "Gelen dosyalar klasörü");
  append(MF_SEPARATOR, 0, "");
  append(autostart ? MF_CHECKED : MF_STRING, kAutostart, "Windows açılınca başlat");
  if (config_.get().FirewallFor != exe_)
    append(MF_STRING, kFirewall, "Güvenlik duvarı iznini ver…");
  append(MF_SEPARATOR, 0, "");
  append(MF_STRING, kExit, "Çıkış");

  POINT cursor{};
  RAVO_WINAPI(user32, GetCursorPos)(&cursor);
  RAVO_WINAPI(user32, SetForegroundWindow)(window);
  const UINT command = static_cast<UINT>(RAVO_WINAPI(user32, TrackPopupMenu)(
      menu, kMenuFlags, cursor.x, cursor.y, 0, window, nullptr));
  RAVO_WINAPI(user32, PostMessageW)(window, WM_NULL, 0, 0);
  RAVO_WINAPI(user32, DestroyMenu)(menu);

  switch (command) {
    case kOpen:
      desktop_.openAppWindow(pcViewAddress());
      break;
    case kIncoming:
      desktop_.shellExec("open", utf8FromPath(pathFromUtf8(config_.get().SaveDir) / "Gelenler"), "",
                         SW_SHOWNORMAL);
      break;
    case kAutostart:
      desktop_.setAutostart(!autostart);
      break;
    case kExit:
      removeIcon();
      exitProgram_();
      break;
    case kFirewall:
      std::thread([this] { desktop_.requestFirewall(); }).detach();
      break;
    default:
      break;
  }
}

}  // namespace ravo::win
