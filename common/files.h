// File helpers: large-chunk reads and writes, and an output that replaces its
// target only when it is complete, so that no failure leaves a half-written
// file or destroys an existing one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mites {

inline constexpr std::size_t file_chunk_size = 64 * 1024;

// A file opened for reading. read() fills the buffer as far as the file goes.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the file cannot be opened or is not a regular file.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }

  // The file's length, or none when it cannot be measured.
  std::optional<std::uint64_t> size() const;

  // Reads up to size bytes; fewer only at the end of the file or on an error.
  std::size_t read(std::uint8_t* buffer, std::size_t size);

  // True once a read has failed (not merely met the end of the file).
  bool failed() const { return failed_; }

  void close();

 private:
  int fd_ = -1;
  bool failed_ = false;
};

// An output written to a temporary file beside the target. commit() makes it
// durable and renames it over the target; destroying an uncommitted output
// removes the temporary file and leaves the target as it was.
class AtomicOutput {
 public:
  AtomicOutput() = default;
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // False when no temporary file can be made in the target's folder.
  bool open(const std::string& target);

  // Buffered; false once any write has failed (a full disk, say).
  bool write(const std::uint8_t* data, std::size_t size);

  // Flushes, syncs and renames over the target. False on any failure, in
  // which case the temporary file is removed and the target is untouched.
  bool commit();

  // Removes the temporary file; the target is untouched.
  void discard();

  bool failed() const { return failed_; }
  const std::string& temporary_path() const { return temp_path_; }

 private:
  bool flush_buffer();

  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temp_path_;
  std::vector<std::uint8_t> buffer_;
};

// True when something (a file, a folder, a link) exists at path.
bool path_exists(const std::string& path);

// Removes a file; false when it could not be removed.
bool remove_file(const std::string& path);

// Flushes the folder that holds path, so that a rename or removal in it is durable.
bool sync_parent_folder(const std::string& path);

}  // namespace mites
