#pragma once
// Finding the instance that already serves the port, and handing paths and the PC view to it.
// A running instance is trusted only once it proves that it holds the secret it wrote to the data
// folder at its start: whatever else answers on the port never receives the key.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravo {

// Writes a fresh random secret to "instance-secret" in the data folder (mode 0600, replaced
// atomically) and returns it; "" when it cannot be written (logged).
std::string writeInstanceSecret(const std::filesystem::path& dataDir);

enum class RunningInstance {
  None,      // nothing answers as this program
  Proven,    // this program, holding the data folder's instance secret
  Unproven,  // something that answers like this program but cannot prove it
};

// Asks the identification route on the port (1.5 s) with a fresh challenge and checks the proof
// against the secret in `dataDir`.
RunningInstance alreadyRunning(std::uint16_t port, const std::filesystem::path& dataDir);

// The hand-over body: {"paths":[...]} with each relative path made absolute against `base`
// (the sender's working folder), absolute ones byte for byte as far as they are UTF-8.
std::string sendPathsBody(const std::vector<std::string>& paths, const std::filesystem::path& base);

// Posts the paths to the running instance's hand-over route (10 s); every failure is silent.
void sendPathsToRunning(std::uint16_t port, const std::string& token,
                        const std::vector<std::string>& paths);

// The PC view's address with a one-time code in place of the key.
std::string pcViewAddress(std::uint16_t port, std::string_view onceCode);

// A one-time code from the running instance ("/api/once"); "" when it gives none.
std::string onceCodeFromRunning(std::uint16_t port, const std::string& token);

// Asks the running instance to take its Exit path ("/api/quit"); its process identifier, or
// nullopt when it did not accept.
std::optional<std::uint32_t> askRunningToQuit(std::uint16_t port, const std::string& token);

}  // namespace ravo
