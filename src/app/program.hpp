#pragma once
// The process: command-line modes, single instance, and the start sequence of a first instance.
#include <string>
#include <vector>

namespace ravo {

// `args` are the arguments after the program's name; the result is the exit status.
int runProgram(const std::vector<std::string>& args);

}  // namespace ravo
