#pragma once
// The Windows clipboard: text in and out, file lists out. Every operation runs start to end on
// the calling thread (the clipboard is opened and closed by one thread) under one lock.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ravo::win {

class Clipboard {
 public:
  std::uint32_t sequenceNumber() const;
  // nullopt when there is no text, it cannot be read, or a password manager marked it as not
  // to be watched.
  std::optional<std::string> readText();
  // "" on success, else "pano meşgul", "bellek ayrılamadı", "bellek kilitlenemedi" or
  // "panoya yazılamadı".
  std::string setText(std::string_view text);
  std::string setFiles(const std::vector<std::filesystem::path>& files);

 private:
  std::mutex mutex_;
};

}  // namespace ravo::win
