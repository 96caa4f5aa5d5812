/*
 * Finds the program's data folder, the user's downloads, the running executable and the host name.
 * Each lookup tries the most specific source first and falls back to a more general one: the data
 * folder goes from environment variables to the temporary folder, the downloads folder from the
 * system's or desktop's setting to the home folder. The functions only build paths and create
 * nothing. Environment text is UTF-8 on Windows and becomes a path through pathFromUtf8.
 */
#include "platform/folders.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/utf8_path.hpp"

#ifdef _WIN32
// windows.h first: the folder headers build on its declarations.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/system_library.hpp"
#include "platform/wide_text.hpp"
#else
#include <unistd.h>
#endif

namespace ravo {
namespace {

// UTF-8. On Windows through the wide environment: the narrow one is in the ANSI code page.
std::string env(const char* name) {
#ifdef _WIN32
  // An unset variable and an empty one both come back as "", so callers test only for empty.
  const wchar_t* value = ::_wgetenv(wideFromUtf8(name).c_str());
  return value ? utf8FromWide(value) : "";
#else
  const char* value = std::getenv(name);
  return value ? value : "";
#endif
}

std::filesystem::path tempDir() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path(".") : dir;
}

#ifndef _WIN32

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a line XDG_DOWNLOAD_DIR="$HOME/Downloads".
std::string xdgDownloadDir(const std::string& home) {
  std::string configHome = env("XDG_CONFIG_HOME");
  if (configHome.empty()) configHome = home + "/.config";
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  // When the file cannot be opened, the loop never runs and the result is empty.
  while (std::getline(in, line)) {
    if (!line.starts_with(kKey)) continue;
    std::string value = line.substr(kKey.size());
    // The length test keeps a lone quote, which is both first and last character, from counting as
    // a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Downloads" becomes "/home/u/Downloads". A value that is still
    // not absolute is passed over, and the search goes on.
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

#endif

}  // namespace

std::filesystem::path roamingAppDataDir() {
  return pathFromUtf8(env("APPDATA"));
}

std::filesystem::path appDataDir() {
  // APPDATA is asked first on every system, so setting it on Linux overrides the XDG folders.
  if (auto appData = roamingAppDataDir(); !appData.empty()) return appData / "Ravo";
#ifndef _WIN32
  if (std::string dataHome = env("XDG_DATA_HOME"); !dataHome.empty())
    return pathFromUtf8(dataHome) / "Ravo";
  if (std::string home = env("HOME"); !home.empty())
    return pathFromUtf8(home) / ".local" / "share" / "Ravo";
#endif
  return tempDir() / "Ravo";
}

std::filesystem::path downloadsDir() {
#ifdef _WIN32
  PWSTR path = nullptr;
  if (RAVO_WINAPI(shell32, SHGetKnownFolderPath)(FOLDERID_Downloads, 0, nullptr, &path) == S_OK &&
      path) {
    std::string folder = utf8FromWideUnits(path, 32768);
    RAVO_WINAPI(ole32, CoTaskMemFree)(path);
    if (!folder.empty()) return pathFromUtf8(folder);
  } else if (path) {
    // The shell's buffer is the caller's to free even when the call fails.
    RAVO_WINAPI(ole32, CoTaskMemFree)(path);
  }
  std::string home = env("USERPROFILE");
#else
  std::string home = env("HOME");
  if (!home.empty()) {
    if (std::string xdg = xdgDownloadDir(home); !xdg.empty()) return pathFromUtf8(xdg);
  }
#endif
  if (home.empty()) return "Downloads";
  return pathFromUtf8(home) / "Downloads";
}

std::filesystem::path exePath() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // Cuts the buffer to the length reported, dropping the unused zeros.
  buffer.resize(n);
  std::filesystem::path reported(buffer);
#else
  std::error_code ec;
  auto resolved = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return resolved;
  std::filesystem::path reported("/proc/self/exe");
#endif
  std::error_code canonicalEc;
  auto canonical = std::filesystem::canonical(reported, canonicalEc);
  return canonicalEc ? reported : canonical;
}

std::string computerName() {
#ifdef _WIN32
  wchar_t name[256];
  DWORD size = 256;
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  std::string host = utf8FromWideUnits(name, size);
#else
  char name[256] = {};
  // One byte is held back from the zeroed array, so even a name that fills the rest ends in a
  // zero.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string host = name;
#endif
  // "pc.lan" gives "pc"; with no dot, find returns npos and the whole name stays.
  return host.substr(0, host.find('.'));
}

}  // namespace ravo
