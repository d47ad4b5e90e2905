// Byte writers and readers over files and memory, the plumbing under compression and recording.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "tessera/error.h"

namespace tessera {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of data or fails.
  virtual Error Write(std::span<const uint8_t> data) = 0;
  // Makes what was written so far outlast the process and the machine (a file's data reaches the
  // disk); writers that keep nothing need do nothing.
  virtual Error Sync() { return {}; }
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

// Writes to a file descriptor that it does not own, and syncs it to disk on a task of its own:
// Sync only asks for it, so that a slow disk never holds up the writer, and returns the error of
// an earlier sync. The last sync asked for is done before the writer is destroyed.
class SyncedFileWriter : public Writer {
 public:
  explicit SyncedFileWriter(int fd);
  SyncedFileWriter(const SyncedFileWriter&) = delete;
  SyncedFileWriter& operator=(const SyncedFileWriter&) = delete;

  Error Write(std::span<const uint8_t> data) override { return file.Write(data); }
  Error Sync() override;

 private:
  void syncLoop(std::stop_token stop);

  FileWriter file;
  int fd;
  std::mutex mu;
  std::condition_variable_any wake;
  bool pending = false;
  Error failed;
  std::jthread task;  // last, so that it starts after and stops before the rest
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
