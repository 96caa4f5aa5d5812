#pragma once
// The process log: one line per message, each prefixed with the local date and time.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravo {

// Directs the log to `file`, truncating it (mode 0644). Returns false when it cannot be opened;
// the log then keeps going to standard error.
bool openLogFile(const std::filesystem::path& file);

// Writes "YYYY/MM/DD hh:mm:ss message" as one line. Safe from any thread.
void logLine(std::string_view message);

// The local-time prefix of a log line for the given Unix time, without the trailing blank.
std::string logTimestamp(std::time_t when);

}  // namespace ravo
