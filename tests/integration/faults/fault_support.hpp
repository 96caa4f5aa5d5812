#pragma once
// What the fault tests share: files of known bytes, the folder and history as found on disk, and
// waiting for the program.
#include <sys/stat.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "support/eventually.hpp"
#include "support/ravo_process.hpp"

namespace ravo::test {

namespace fs = std::filesystem;

inline constexpr std::string_view kPartPrefix = ".ravo-part-";

// `size` bytes that depend on `seed` and on their offset, so a shifted or foreign byte shows.
inline std::string patternBytes(std::size_t size, unsigned seed, std::uint64_t offset = 0) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint64_t at = offset + i;
    out[i] = static_cast<char>((at * 2654435761u + seed * 40503u) >> 13);
  }
  return out;
}

inline fs::path writePattern(const fs::path& file, std::size_t size, unsigned seed) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << patternBytes(size, seed);
  return file;
}

// Regular entries of `folder` by name with their sizes.
inline std::map<std::string, std::uintmax_t> filesIn(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code sizeError;
    out[e.path().filename().string()] = e.file_size(sizeError);
  }
  return out;
}

// The document in `file`, or nullopt when it is missing or is not JSON.
inline std::optional<boost::json::value> jsonFile(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(readText(file), ec);
  if (ec) return std::nullopt;
  return value;
}

// curl running on its own; waited for or killed at the end.
class CurlProcess {
 public:
  CurlProcess(const fs::path& dir, std::vector<std::string> args) {
    static std::atomic<int> count = 0;
    const std::string base = (dir / ("bg-curl" + std::to_string(++count))).string();
    std::vector<std::string> argv{"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    code_ = base + ".code";
    pid_ = spawnProcess(argv, {}, code_, base + ".err");
  }
  ~CurlProcess() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    wait();
  }
  void kill9() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // The HTTP status curl printed (0 when none).
  int wait(std::chrono::milliseconds limit = std::chrono::seconds(600)) {
    if (pid_ > 0) waitForExit(pid_, limit);
    pid_ = -1;
    return std::atoi(readText(code_).c_str());
  }

 private:
  pid_t pid_ = -1;
  fs::path code_;
};

}  // namespace ravo::test
