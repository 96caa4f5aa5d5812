#pragma once
// The byte streams that the saving of a file copies from: a multipart part, the raw request
// body, bytes already read, a temporary file, or one stream after another.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

#include "api/handlers.hpp"
#include "http/multipart.hpp"

namespace ravo::api {

struct SourceRead {
  std::size_t size = 0;  // 0 without error: the stream has ended
  std::string error;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual Task<SourceRead> read(std::span<char> out) = 0;
};

class PartSource : public ByteSource {
 public:
  explicit PartSource(http::MultipartReader& reader) : reader_(reader) {}
  Task<SourceRead> read(std::span<char> out) override;

 private:
  http::MultipartReader& reader_;
};

class BodySource : public ByteSource {
 public:
  explicit BodySource(Exchange& ex) : ex_(ex) {}
  Task<SourceRead> read(std::span<char> out) override;

 private:
  Exchange& ex_;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}
  Task<SourceRead> read(std::span<char> out) override;

 private:
  std::string_view rest_;
};

class ChainSource : public ByteSource {
 public:
  ChainSource(ByteSource& first, ByteSource& second) : first_(first), second_(second) {}
  Task<SourceRead> read(std::span<char> out) override;

 private:
  ByteSource& first_;
  ByteSource& second_;
  bool firstDone_ = false;
};

// Reads up to `limit` bytes of `source` into a string; `error` when a read failed before.
struct ReadUpTo {
  std::string bytes;
  std::string error;
};
Task<ReadUpTo> readUpTo(ByteSource& source, std::size_t limit);

// A file in the system's temporary folder, removed when this object goes away.
class TempFile : public ByteSource {
 public:
  TempFile() = default;
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  ~TempFile() override;

  // Creates the file and writes `bytes`; the error text on failure.
  std::string create(std::string_view bytes);
  // All bytes, read back.
  std::string readAll(std::string& error) const;
  // Streams the bytes from the beginning.
  Task<SourceRead> read(std::span<char> out) override;

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  bool rewound_ = false;
};

}  // namespace ravo::api
