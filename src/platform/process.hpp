#pragma once
// Starting another copy of the program, and waiting for the signal to end.
#include <filesystem>
#include <string>
#include <vector>

namespace ravo {

// Starts `program` with `args`, detached from this process (own session, no waiting); false
// when it could not be started.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args);

// True when standard output is a terminal (not a file, a pipe or a service's journal).
bool standardOutputIsTerminal();

// Blocks SIGINT and SIGTERM in this thread and the threads it starts afterwards, so that
// waitForTerminationSignal receives them. Call first thing in main.
void blockTerminationSignals();

// Returns when the process is asked to end (SIGINT, SIGTERM; Ctrl+C or close on Windows).
void waitForTerminationSignal();

}  // namespace ravo
