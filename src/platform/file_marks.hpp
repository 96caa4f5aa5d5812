#pragma once
// What the system records about a file beyond its bytes: the mark that a file came from another
// computer.
#include <filesystem>

namespace ravo {

// Marks a received file as coming from elsewhere, as a browser marks a download (Windows: the
// "Zone.Identifier" stream with ZoneId=3), so Windows warns before running it and opens
// documents in Protected View. A folder without streams (FAT, exFAT) and other systems: nothing.
void markFromElsewhere(const std::filesystem::path& file);

}  // namespace ravo
