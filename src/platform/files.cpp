// Linux implementation. A Windows one (MoveFileExW with write-through, file index numbers,
// GetFinalPathNameByHandleW) would sit beside it under _WIN32.
#ifndef _WIN32

#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "lexpath/lexpath.h"

namespace vellmark::platform {

namespace {

FileStatus fromStat(const struct stat& st) {
  FileStatus s;
  s.id.device = static_cast<std::uint64_t>(st.st_dev);
  s.id.inode = static_cast<std::uint64_t>(st.st_ino);
  s.dir = S_ISDIR(st.st_mode);
  s.symlink = S_ISLNK(st.st_mode);
  s.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  s.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  return s;
}

Error linkError(const std::string& op, const std::string& from, const std::string& to, int code) {
  Error cause = errs::fromErrno(code);
  std::string msg = op + " " + from + " " + to + ": " + cause.message();
  return errs::wrapping(std::move(msg), std::move(cause)).withPayload(LinkError{op, from, to});
}

std::optional<Error> syncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errs::sysError("open", dir);
  std::optional<Error> out;
  if (::fsync(fd) != 0) out = errs::sysError("sync", dir);
  ::close(fd);
  return out;
}

}  // namespace

Result<FileStatus> statPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errs::fail(errs::sysError("stat", path));
  return fromStat(st);
}

Result<FileStatus> lstatPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errs::fail(errs::sysError("lstat", path));
  return fromStat(st);
}

bool sameFile(const FileStatus& a, const FileStatus& b) {
  return a.id == b.id;
}

Result<Moved> publishNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    int code = errno;
    if (code != EINVAL && code != ENOSYS) return errs::fail(linkError("publish", from, to, code));
    // The file system cannot rename without replacing: a hard link claims the new name just
    // as atomically, and then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
      return errs::fail(linkError("publish", from, to, errno));
    }
    if (::unlink(from.c_str()) != 0) {
      int unlink_code = errno;
      ::unlink(to.c_str());
      return errs::fail(linkError("publish", from, to, unlink_code));
    }
  }
  Moved moved;
  std::string to_dir = lexpath::dir(to);
  std::string from_dir = lexpath::dir(from);
  moved.flush_error = syncDir(to_dir);
  if (!moved.flush_error && from_dir != to_dir) moved.flush_error = syncDir(from_dir);
  return moved;
}

Result<std::string> physicalPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return errs::fail(errs::sysError("realpath", path));
  return std::string(resolved.get());
}

}  // namespace vellmark::platform

#endif  // _WIN32
