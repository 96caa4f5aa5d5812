#pragma once
// Files that arrive piece by piece: written under a hidden temporary name in their destination
// folder and given their final, unique name only once complete, so that a crash or a broken
// transfer never leaves a short file that looks whole.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "store/file_naming.hpp"

namespace ravo {

// A fresh temporary name in `folder`; nothing is created.
std::filesystem::path newPartPath(const std::filesystem::path& folder);

// Creates ".ravo-part-<random>" exclusively in `folder` (hidden on Windows), open for reading
// and writing; null with `ec` set on failure.
std::FILE* createPartFile(const std::filesystem::path& folder, std::filesystem::path& path,
                          std::error_code& ec);

// Gives the file at `temporary` the name that uniquePath(folder, name) proposes, never replacing
// an entry: a clash moves on to the next free name. Naming and renaming hold one lock of the
// process, so that the check-then-rename of file systems without an exclusive rename stays
// exclusive. On success `final` is the new path.
std::error_code moveToUniqueName(const std::filesystem::path& temporary,
                                 const std::filesystem::path& folder, std::string_view name,
                                 std::filesystem::path& final);

// A temporary file untouched for this long belongs to no transfer still running.
inline constexpr std::chrono::hours kStalePartAge{1};

// Removes the temporary files in `folder` last changed more than `age` ago (a crash left them).
void removeStaleParts(const std::filesystem::path& folder, std::chrono::seconds age);

// One file being received: closed and removed unless finish() gave it its final name.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();

  std::error_code create(const std::filesystem::path& folder);
  std::FILE* stream() const { return file_.get(); }

  // Closes the file (a failed close is a failed write) and moves it to its unique final name in
  // destination/rel (see moveIntoFolders; "" for the destination itself).
  std::error_code finish(const std::filesystem::path& destination, std::string_view rel,
                         std::string_view name, std::filesystem::path& final);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  void discard();

  std::unique_ptr<std::FILE, Closer> file_;
  std::filesystem::path temporary_;
};

}  // namespace ravo
