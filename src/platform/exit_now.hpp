#pragma once
// Ending the process at once, while other threads may still run.

namespace ravo {

// Ends the process with `status` without running destructors or exit handlers. Sanitizer builds
// first run the leak check that an ordinary exit would run (a leak then ends the process with
// the sanitizer's status), so that a report is never lost to the quick exit.
[[noreturn]] void exitNow(int status);

}  // namespace ravo
