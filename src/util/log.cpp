#include "util/log.hpp"

#include "platform/local_time.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace ravo {
namespace {

std::mutex logMutex;
std::FILE* logFile = nullptr;  // null: standard error

}  // namespace

bool openLogFile(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.string().c_str(), "w");
  if (!f) return false;
  std::error_code ignored;
  std::filesystem::permissions(file, std::filesystem::perms(0644), ignored);
  std::lock_guard lock(logMutex);
  if (logFile) std::fclose(logFile);
  logFile = f;
  return true;
}

std::string logTimestamp(std::time_t when) {
  std::tm local = localTime(when);
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

void logLine(std::string_view message) {
  std::string line = logTimestamp(std::time(nullptr));
  line += ' ';
  line += message;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(logMutex);
  std::FILE* out = logFile ? logFile : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

}  // namespace ravo
