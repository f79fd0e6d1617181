// Host file operations that the standard library lacks: publishing a file under a new name
// without replacing one, the physical path of a file, and file identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "errs/errs.h"

namespace vellmark::platform {

// What identifies a file on the host, whatever name reached it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileStatus {
  FileIdentity id;
  bool dir = false;
  bool symlink = false;  // only from lstatPath: the name itself is a link
  std::uint64_t size = 0;
  std::uint32_t mode = 0;  // permission bits
};

// The status of a file, following links ("stat <path>: <reason>" on failure).
Result<FileStatus> statPath(const std::string& path);
// The status of the name itself, not following a final link ("lstat <path>: <reason>").
Result<FileStatus> lstatPath(const std::string& path);

bool sameFile(const FileStatus& a, const FileStatus& b);

// A failure naming two paths: "<op> <from> <to>: <reason>".
struct LinkError {
  std::string op;
  std::string from;
  std::string to;
};

// A move that happened. Flushing the folders afterwards may still fail; that does not undo
// the move, so it is reported beside it rather than as a failure of the move.
struct Moved {
  std::optional<Error> flush_error;
};

// Moves the file `from` to `to` unless something already exists at `to`, then flushes the
// folders involved so the new name survives a crash. A name taken at `to` fails with the
// host's "already exists" failure, worded as the link failure "publish <from> <to>: ...".
Result<Moved> publishNoReplace(const std::string& from, const std::string& to);

// The absolute path of an existing file with every symbolic link resolved.
Result<std::string> physicalPath(const std::string& path);

}  // namespace vellmark::platform
