/*
 * Keeps each file either in memory or in a temporary file, and reads it back from wherever it
 * went.
 */
#include "api/held_back_files.hpp"

namespace ravo::api {

std::string HeldBackFiles::add(std::string name, std::string ctype, std::string head) {
  File file{std::move(name), std::move(ctype), {}, std::nullopt};
  // With 15 MiB held, a 2 MiB file spills to disk, yet a later 1 MiB file still fits.
  if (inMemory_ + head.size() <= kMemoryBudget) {
    inMemory_ += head.size();
    file.head = std::move(head);
  } else {
    file.spilled.emplace();
    std::string error = file.spilled->create(head);
    if (!error.empty()) return error;
  }
  files_.push_back(std::move(file));
  return {};
}

std::string HeldBackFiles::bytesOf(const File& file, std::string& error) const {
  if (!file.spilled) return file.head;
  return file.spilled->readAll(error);
}

}  // namespace ravo::api
