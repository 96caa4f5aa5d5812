#pragma once
// The texts of "--help" and "--version": Turkish for the user, the option names in English.
#include <string>

namespace ravo {

// "Ravo <version>", the one version of the whole project (set in CMakeLists.txt).
std::string versionText();

std::string helpText();

}  // namespace ravo
