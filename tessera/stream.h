// Byte writers and readers over files and memory, the plumbing under compression and recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessera/error.h"

namespace tessera {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data or fails.
  virtual Error Write(std::span<const uint8_t> data) = 0;
};

struct ReadResult {
  size_t N = 0;      // bytes read
  bool End = false;  // no more bytes will come
  Error Err;
};

class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to buf.size() bytes; N == 0 only at the end or on an error.
  virtual ReadResult Read(std::span<uint8_t> buf) = 0;
};

// Writes to a file descriptor that it does not own.
class FileWriter : public Writer {
 public:
  explicit FileWriter(int fd) : fd(fd) {}
  Error Write(std::span<const uint8_t> data) override;

 private:
  int fd;
};

// Reads from a file descriptor that it does not own.
class FileReader : public Reader {
 public:
  explicit FileReader(int fd) : fd(fd) {}
  ReadResult Read(std::span<uint8_t> buf) override;

 private:
  int fd;
};

class BytesWriter : public Writer {
 public:
  Error Write(std::span<const uint8_t> data) override {
    Bytes.insert(Bytes.end(), data.begin(), data.end());
    return {};
  }
  std::vector<uint8_t> Bytes;
};

class BytesReader : public Reader {
 public:
  explicit BytesReader(std::span<const uint8_t> bytes) : bytes(bytes) {}
  ReadResult Read(std::span<uint8_t> buf) override;

 private:
  std::span<const uint8_t> bytes;
};

}  // namespace tessera
