// Reading the host's files: list a folder, open a file, describe it, read it whole. A resolver
// works through these; tests put fakes (memory files) in their place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::platform {

using Bytes = std::vector<std::uint8_t>;

// What the host tells about a file: its size and its mode (type bits as POSIX st_mode has them,
// then the permission bits).
struct FileInfo {
  static constexpr std::uint32_t TypeMask = 0170000;
  static constexpr std::uint32_t TypeRegular = 0100000;
  static constexpr std::uint32_t TypeDir = 0040000;

  std::int64_t size = 0;
  std::uint32_t mode = 0;

  bool isRegular() const { return (mode & TypeMask) == TypeRegular; }
  bool isDir() const { return (mode & TypeMask) == TypeDir; }
};

// One entry of a folder listing: its name as stored and whether it is a folder.
struct DirEntry {
  std::string name;
  bool dir = false;
};

// An open file. Closing is idempotent; the destructor closes a file left open.
class File {
 public:
  virtual ~File() = default;
  // Reads the next bytes into buf; 0 means the end of the file.
  virtual Result<std::size_t> read(std::span<std::uint8_t> buf) = 0;
  // Reads at `off` until buf is full or the file ends; a count below buf's size means the end
  // was reached. Does not move the position of read().
  virtual Result<std::size_t> readAt(std::uint64_t off, std::span<std::uint8_t> buf) = 0;
  virtual Result<FileInfo> stat() = 0;
  virtual Status close() = 0;
};

using FilePtr = std::unique_ptr<File>;

// What a whole-file read gives for a folder, pipe, device or socket.
inline constexpr errs::Kind ErrNotFile{"not a file"};

// Reads a regular file from its position to its end, reading no more than the size the host
// gave when the read began (a file that grows meanwhile is cut there, one that shrinks ends
// early). Anything else fails as ErrNotFile: a pipe or a device has no end to wait for.
Result<Bytes> readAll(File& f);

// readAll, then close. Failures are path failures about `path`: "read" (ErrNotFile for what is
// not a regular file), the file's own "stat", "read" or "close".
Result<Bytes> readAndClose(File& f, const std::string& path);

// Opens a host file and reads it whole (readAndClose); or the "open" path failure.
Result<Bytes> readHostFile(const std::string& path);

// A file served from memory (for fakes of the host operations).
FilePtr memoryFile(Bytes data, std::uint32_t mode = FileInfo::TypeRegular | 0644);

// The real host: list a folder, open a file for reading, describe a file (following links).
// Failures are path failures worded as the host words them ("open", "stat", "read").
Result<std::vector<DirEntry>> listHost(const std::string& path);
Result<FilePtr> openHost(const std::string& path);
Result<FileInfo> statHost(const std::string& path);

}  // namespace vellmark::platform
