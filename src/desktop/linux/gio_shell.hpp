#pragma once
// Opening things on a freedesktop session: default handlers through GIO, the file manager's
// ShowItems call, the PC view in a browser's application window.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ravo::linux_desktop {

// The first executable file called `name` in the folders of `searchPath` (PATH's form).
std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 std::string_view searchPath);
// The same with the process's own PATH.
std::optional<std::filesystem::path> findProgram(std::string_view name);

// Opens an address (anything with a scheme, such as http:) or a local file or folder with the
// user's default handler; false when none is registered or it could not be started.
bool openWithDefault(std::string_view target);

// Shows the file selected in the file manager (org.freedesktop.FileManager1 ShowItems, given a
// short time: a service file whose program never answers would otherwise block for 25 s); when
// that fails, opens the file's folder.
void revealFile(const std::filesystem::path& file);

// The browsers with an application-window mode, in the order tried. Flatpak and Snap browsers
// are reached only through the default handler.
inline constexpr const char* kAppWindowBrowsers[] = {
    "chromium",       "google-chrome",         "google-chrome-stable",
    "microsoft-edge", "microsoft-edge-stable", "brave-browser",
};

// Opens `url` in the first of those found in an application window, else in the default
// browser. The address is visible to every local user in the process list: it must carry no
// secret that outlives its first use.
void openAppWindow(const std::string& url);

}  // namespace ravo::linux_desktop
