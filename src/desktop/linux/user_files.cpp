#include "desktop/linux/user_files.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/durable_file.hpp"

namespace ravo::linux_desktop {
namespace {

std::filesystem::path xdgFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "/") / underHome;
}

}  // namespace

std::filesystem::path configHome() {
  return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path dataHome() {
  return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> readTextFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool writeTextFile(const std::filesystem::path& path, std::string_view text,
                   std::filesystem::perms mode) {
  if (createFolders(path.parent_path())) return false;
  return !replaceFileDurably(path, text, mode);
}

}  // namespace ravo::linux_desktop
