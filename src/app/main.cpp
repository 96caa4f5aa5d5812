#include "app/program.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  ravo::restrictLibrarySearch();
  // Before any thread starts, so every thread inherits the mask and the tray loop gets the signal.
  ravo::blockTerminationSignals();
  ravo::raiseDescriptorLimit();
  return ravo::runProgram(ravo::programArguments(argc, argv));
}
