/*
 * Opens addresses, files and folders through GIO, the session bus or a browser started directly.
 * Each route has a fallback: revealFile asks the file manager first and then opens the parent
 * folder, and openAppWindow tries the browsers in its list before the default handler.
 * openWithDefault is the last resort of both.
 */
#include "desktop/linux/gio_shell.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/process.hpp"
#include "util/log.hpp"

namespace ravo::linux_desktop {
namespace {

constexpr int kShowItemsTimeoutMs = 1500;

bool hasScheme(std::string_view target) {
  const auto colon = target.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (char c : target.substr(0, colon)) {
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!schemeChar) return false;
  }
  return true;
}

std::string uriOfPath(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  std::string out(uri);
  g_free(uri);
  g_object_unref(file);
  return out;
}

// Blocks the caller for up to kShowItemsTimeoutMs. False means that there is no session bus or
// that the call failed or timed out.
bool showItems(const std::filesystem::path& file) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", uriOfPath(file).c_str());
  // g_variant_new takes over the builder's contents and the call takes the floating parameters, so
  // neither is freed here.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

// Folders are tried in order, and empty or relative ones are skipped, so the current folder is not
// searched by accident: in "/opt/bin::bin:/usr/bin" only the first and the last count.
std::optional<std::filesystem::path> findProgram(std::string_view name,
                                                 std::string_view searchPath) {
  while (true) {
    const auto colon = searchPath.find(':');
    const std::string_view folder = searchPath.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      const auto candidate = std::filesystem::path(folder) / name;
      std::error_code ec;
      // The file test is needed as well, since access with X_OK also succeeds for a folder that
      // may be entered.
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    searchPath.remove_prefix(colon + 1);
  }
}

std::optional<std::filesystem::path> findProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  return findProgram(name, path ? path : "/usr/bin:/bin");
}

bool openWithDefault(std::string_view target) {
  const std::string uri =
      hasScheme(target) ? std::string(target) : uriOfPath(std::filesystem::path(target));
  // GIO's messages may quote the address, and the PC view's carries a code: not logged.
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  if (!opened) logLine("open: no default handler started");
  return opened;
}

void revealFile(const std::filesystem::path& file) {
  // The fallback shows the folder without selecting the file.
  if (!showItems(file)) openWithDefault(file.parent_path().string());
}

void openAppWindow(const std::string& url) {
  for (const char* browser : kAppWindowBrowsers) {
    if (const auto program = findProgram(browser)) {
      // Only a successful start ends the search; a browser that is found but does not start gives
      // way to the next.
      if (startDetached(*program, {"--app=" + url, "--window-size=1180,840"})) return;
    }
  }
  openWithDefault(url);
}

}  // namespace ravo::linux_desktop
