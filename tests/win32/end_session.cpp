// Tells the window of the class given as the argument that the session ends, as Windows does at
// log-off and shutdown.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HWND window = ::FindWindowW(argv[1], nullptr);
  if (!window) return 1;
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &result);
  ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 5000, &result);
  return 0;
}
