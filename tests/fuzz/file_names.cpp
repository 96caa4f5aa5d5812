// The name cleaning of received files, for any name a client sends: the result lies directly in
// its folder, is valid UTF-8 of at most 255 bytes, holds no separator or control character and is
// no device name, also once a clash has added its " (n)".
#include <unistd.h>

#include <fstream>

#include "fuzz/fuzz_input.hpp"
#include "platform/utf8_path.hpp"
#include "store/file_naming.hpp"
#include "util/text.hpp"
#include "util/utf8_text.hpp"

using namespace ravo;

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path made = [] {
    const auto base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
    std::string pattern = (base / "ravo-fuzz-names-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
  }();
  return made;
}

bool isDeviceName(std::string_view name) {
  std::string stem = asciiLowercase(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
    if (stem == device) return true;
  for (std::string_view prefix : {"com", "lpt"}) {
    if (!stem.starts_with(prefix)) continue;
    const std::string_view n = std::string_view(stem).substr(3);
    if (n.size() == 1 && n[0] >= '0' && n[0] <= '9') return true;
    for (std::string_view superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"})
      if (n == superscript) return true;
  }
  return false;
}

void checkName(std::string_view name) {
  fuzz::check(!name.empty() && name != "." && name != "..", "a name is left", name);
  fuzz::check(isValidUtf8(name), "valid UTF-8", name);
  fuzz::check(name.size() <= 255, "at most 255 bytes", name);
  fuzz::check(name.find_first_of("/\\") == std::string_view::npos, "no separator", name);
  fuzz::check(std::none_of(name.begin(), name.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              "no control character", name);
  fuzz::check(!isDeviceName(name), "no device name", name);
}

void checkPath(const std::filesystem::path& path) {
  fuzz::check(path.parent_path() == folder(), "directly in its folder", path.native());
  checkName(utf8FromPath(path.filename()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view proposed(reinterpret_cast<const char*>(data), size);
  checkName(safeFileName(proposed));

  const std::filesystem::path first = uniquePath(folder(), proposed);
  checkPath(first);
  // A clash: the next proposal carries a number and keeps every rule.
  std::ofstream(first).put('x');
  const std::filesystem::path second = uniquePath(folder(), proposed);
  std::error_code ignored;
  std::filesystem::remove(first, ignored);
  checkPath(second);
  fuzz::check(second != first, "a clash moves on", second.native());
  return 0;
}
