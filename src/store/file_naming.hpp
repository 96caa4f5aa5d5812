#pragma once
// Where transferred files land and how their names are made safe and unique.
#include <filesystem>
#include <string>
#include <string_view>

namespace ravo {

// saveDir/"Gelenler" for exactly "pc", saveDir/"Giden" for anything else. Creates nothing.
std::filesystem::path dirFor(const std::filesystem::path& saveDir, std::string_view to);

// The last path element of `name`, made safe ("dosya" when nothing usable is left).
std::string safeFileName(std::string_view name);

// folder/name, or folder/"stem (n).ext" with the smallest n >= 2 for which nothing exists yet.
// Only proposes: the caller creates the file exclusively and asks again on a clash.
std::filesystem::path uniquePath(const std::filesystem::path& folder, std::string_view name);

}  // namespace ravo
