#pragma once
// Where the program keeps its files and where the user's downloads go, and facts about the
// running program and the machine.
#include <filesystem>
#include <string>

namespace ravo {

// The per-user data folder ("Ravo" under the roaming application data; see the README).
std::filesystem::path appDataDir();

// The per-user roaming application-data folder (APPDATA); empty when it is not set.
std::filesystem::path roamingAppDataDir();

// The user's Downloads folder.
std::filesystem::path downloadsDir();

// The running executable, symbolic links resolved; as reported when resolving fails.
std::filesystem::path exePath();

// The machine's host name up to its first dot; "" when it cannot be read.
std::string computerName();

}  // namespace ravo
