#include <string>
#include <vector>

#include "app/program.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  // Before any thread starts, so every thread inherits the mask and the tray loop gets the signal.
  ravo::blockTerminationSignals();
  return ravo::runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
