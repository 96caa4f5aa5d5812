#pragma once
// Paths past MAX_PATH on Windows. The manifest declares the program long-path aware, but that
// counts only where the system's long-path setting is on (it is off unless an administrator or
// a policy turns it on), so a file call given a long path fails with "path not found". The
// extended form ("\\?\C:\…", "\\?\UNC\server\share\…") passes any length to the file calls.
// The shell (ShellExecuteW, Explorer's command line, SHFileOperationW) takes no extended form:
// those get the path as it is.
#include <filesystem>

namespace ravo {

// Windows: the extended form of an absolute drive or UNC path that is too long for the plain
// form (from 248 characters, the limit of CreateDirectoryW), with "/" made "\" and "." and ".."
// resolved, as the system does for the plain form but not for the extended one. Shorter paths,
// relative ones and paths already in the extended or device form are returned as they are.
// Other systems: the path itself.
std::filesystem::path extendedPath(const std::filesystem::path& path);

}  // namespace ravo
