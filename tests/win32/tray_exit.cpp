// Chooses "Çıkış" in the tray menu of the window of the class given as the argument, as a user
// does: a right click on the icon opens the menu, the Up key selects its last item (Exit), Enter
// chooses it.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  // The tray window comes up after the listeners, which the caller waited for.
  HWND window = nullptr;
  for (int attempt = 0; attempt < 100 && !window; ++attempt) {
    window = ::FindWindowW(argv[1], nullptr);
    if (!window) ::Sleep(50);
  }
  if (!window) return 1;
  // The icon's callback message (WM_APP + 1), with the mouse event in the low word.
  ::PostMessageW(window, WM_APP + 1, 1, WM_RBUTTONUP);
  HWND menu = nullptr;
  for (int attempt = 0; attempt < 100 && !menu; ++attempt) {
    menu = ::FindWindowW(L"#32768", nullptr);  // the class of popup menus
    if (!menu) ::Sleep(50);
  }
  if (!menu) return 3;
  ::PostMessageW(menu, WM_KEYDOWN, VK_UP, 0);
  ::PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  return 0;
}
