#pragma once
// The small files of one Shortcuts request, kept until the whole body has been read: in memory up
// to 16 MiB in all, in temporary files beyond that.
#include <optional>
#include <string>
#include <vector>

#include "api/byte_source.hpp"

namespace ravo::api {

class HeldBackFiles {
 public:
  static constexpr std::size_t kMemoryBudget = 16 * 1024 * 1024;

  struct File {
    std::string name;
    std::string ctype;
    std::string head;                 // the bytes, when kept in memory
    std::optional<TempFile> spilled;  // the bytes, when kept on disk
  };

  // Keeps one file; the error text when it could not be kept.
  std::string add(std::string name, std::string ctype, std::string head);

  // The bytes of a kept file.
  std::string bytesOf(const File& file, std::string& error) const;

  std::vector<File>& files() { return files_; }

 private:
  std::vector<File> files_;
  std::size_t inMemory_ = 0;
};

}  // namespace ravo::api
