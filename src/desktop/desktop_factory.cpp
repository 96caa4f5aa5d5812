#include "desktop/desktop_factory.hpp"

#include "desktop/headless/headless_desktop.hpp"
#ifdef RAVO_WIN32_DESKTOP
#include "desktop/win32/win32_desktop.hpp"
#endif

namespace ravo {

std::unique_ptr<Desktop> makeDesktop(const DesktopSetup& setup) {
#ifdef RAVO_WIN32_DESKTOP
  return std::make_unique<win32::Win32Desktop>(setup);
#else
  (void)setup;
  return std::make_unique<HeadlessDesktop>();
#endif
}

}  // namespace ravo
