#pragma once
// Finding the instance that already serves the port, and handing paths to it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravo {

// True when the identification route on the port answers {"app": "ravo", ...} within 1.5 s.
bool alreadyRunning(std::uint16_t port);

// The hand-over body: {"paths":[...]} with each relative path made absolute against `base`
// (the sender's working folder), absolute ones byte for byte.
std::string sendPathsBody(const std::vector<std::string>& paths, const std::filesystem::path& base);

// Posts the paths to the running instance's hand-over route (10 s); every failure is silent.
void sendPathsToRunning(std::uint16_t port, const std::string& token,
                        const std::vector<std::string>& paths);

}  // namespace ravo
