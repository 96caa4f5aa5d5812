#pragma once
// A file opened for reading by offset, as file serving needs it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace ravo {

struct FileStatus {
  std::uint64_t size = 0;
  std::int64_t modifiedUnixSeconds = 0;
  bool isDirectory = false;
};

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  std::error_code open(const std::filesystem::path& path);
  bool isOpen() const;
  std::error_code status(FileStatus& out) const;
  // Reads at most buffer.size() bytes at `offset`; 0 at the end of the file.
  std::size_t readAt(std::uint64_t offset, std::span<char> buffer, std::error_code& ec) const;
  // The system's handle (a descriptor on POSIX), for zero-copy sending.
  std::intptr_t nativeHandle() const { return handle_; }

 private:
  void close();
  std::intptr_t handle_ = -1;
};

}  // namespace ravo
