#pragma once
// Starting another copy of the program, and waiting for the signal to end.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravo {

// Windows: every DLL the process loads later, also for other libraries, comes from the system
// folder, never from the executable's folder or the current one. Call first thing in main.
void restrictLibrarySearch();

// The arguments after the program's name, in UTF-8 (on Windows from the wide command line: the
// narrow argv is in the ANSI code page).
std::vector<std::string> programArguments(int argc, char** argv);

#ifdef _WIN32
// `arg` as one argument of a Windows command line, as CommandLineToArgvW and the C runtime split
// it: quoted when it is empty or holds a blank or a quote, with the backslashes before a quote
// doubled.
std::wstring quoteArgument(const std::wstring& arg);
#endif

// Starts `program` with `args`, detached from this process (own session, no waiting, the
// descriptor limit this process started with); false when it could not be started.
bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& args);

// This process's identifier, as other processes of the user see it.
std::uint32_t currentProcessId();

// Waits until the process with the identifier `pid` (not necessarily a child) has ended; false
// when it still runs after `limit`.
bool waitForProcessEnd(std::uint32_t pid, std::chrono::milliseconds limit);

// True when standard output is a terminal (not a file, a pipe or a service's journal).
bool standardOutputIsTerminal();

// Raises the soft limit on open descriptors to min(hard limit, 65,536): every connection holds
// one, and the usual 1,024 would lock the phone out behind a thousand idle connections. Call
// once at start, before other threads run.
void raiseDescriptorLimit();

// Blocks SIGINT and SIGTERM in this thread and the threads it starts afterwards, so that
// waitForTerminationSignal receives them. Call first thing in main.
void blockTerminationSignals();

// Returns when the process is asked to end (SIGINT, SIGTERM; Ctrl+C or close on Windows).
void waitForTerminationSignal();

}  // namespace ravo
