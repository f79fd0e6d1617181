#include "platform/hostread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellmark::platform {

namespace {

FileInfo infoOf(const struct stat& st) {
  return FileInfo{static_cast<std::int64_t>(st.st_size), static_cast<std::uint32_t>(st.st_mode)};
}

class HostFile final : public File {
 public:
  HostFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~HostFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (fd_ < 0) return errs::fail(errs::pathError("read", path_, errs::ErrClosed));
    for (;;) {
      ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) return errs::fail(errs::sysError("read", path_));
    }
  }

  Result<std::size_t> readAt(std::uint64_t off, std::span<std::uint8_t> buf) override {
    if (fd_ < 0) return errs::fail(errs::pathError("read", path_, errs::ErrClosed));
    std::size_t got = 0;
    while (got < buf.size()) {
      const std::uint64_t at = off + got;
      if (at > static_cast<std::uint64_t>(INT64_MAX)) break;
      ssize_t n = ::pread(fd_, buf.data() + got, buf.size() - got, static_cast<off_t>(at));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errs::fail(errs::sysError("read", path_));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  Result<FileInfo> stat() override {
    if (fd_ < 0) return errs::fail(errs::pathError("stat", path_, errs::ErrClosed));
    struct stat st;
    if (::fstat(fd_, &st) != 0) return errs::fail(errs::sysError("stat", path_));
    return infoOf(st);
  }

  Status close() override {
    if (fd_ < 0) return {};
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return errs::fail(errs::sysError("close", path_));
    return {};
  }

 private:
  int fd_;
  std::string path_;
};

class MemoryFile final : public File {
 public:
  MemoryFile(Bytes data, std::uint32_t mode) : data_(std::move(data)), mode_(mode) {}

  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    std::size_t n = std::min(buf.size(), data_.size() - pos_);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return n;
  }
  Result<std::size_t> readAt(std::uint64_t off, std::span<std::uint8_t> buf) override {
    if (off >= data_.size()) return std::size_t{0};
    std::size_t start = static_cast<std::size_t>(off);
    std::size_t n = std::min(buf.size(), data_.size() - start);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, buf.begin());
    return n;
  }
  Result<FileInfo> stat() override {
    return FileInfo{static_cast<std::int64_t>(data_.size()), mode_};
  }
  Status close() override { return {}; }

 private:
  Bytes data_;
  std::uint32_t mode_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<Bytes> readAll(File& f) {
  VM_TRY(const FileInfo info, f.stat());
  if (!info.isRegular()) return errs::fail(Error(ErrNotFile));
  // One buffer of the size the host gave spares the copies and page faults of a growing buffer,
  // which dominate opening large archives.
  Bytes out(static_cast<std::size_t>(std::max<std::int64_t>(info.size, 0)));
  std::size_t got = 0;
  while (got < out.size()) {
    VM_TRY(const std::size_t n, f.read(std::span<std::uint8_t>(out).subspan(got)));
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return out;
}

Result<Bytes> readAndClose(File& f, const std::string& path) {
  auto data = readAll(f);
  auto closed = f.close();
  if (!data) {
    if (data.error().as<errs::PathError>() != nullptr) return data;
    return errs::fail(errs::pathError("read", path, std::move(data).error()));
  }
  if (!closed) return std::unexpected(std::move(closed).error());
  return data;
}

Result<Bytes> readHostFile(const std::string& path) {
  VM_TRY(FilePtr f, openHost(path));
  return readAndClose(*f, path);
}

FilePtr memoryFile(Bytes data, std::uint32_t mode) {
  return std::make_unique<MemoryFile>(std::move(data), mode);
}

Result<std::vector<DirEntry>> listHost(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return errs::fail(errs::sysError("open", path));
  const int dfd = ::dirfd(d);
  std::vector<DirEntry> out;
  for (;;) {
    errno = 0;
    struct dirent* e = ::readdir(d);
    if (e == nullptr) {
      const int code = errno;
      ::closedir(d);
      if (code != 0) return errs::fail(errs::sysError("readdirent", path, code));
      return out;
    }
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool dir = e->d_type == DT_DIR;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      // A link to a folder is walked as a folder.
      struct stat st;
      dir = ::fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(DirEntry{std::string(name), dir});
  }
}

Result<FilePtr> openHost(const std::string& path) {
  for (;;) {
    // Non-blocking at open so that a named pipe cannot stall us waiting for a writer; reads
    // then block as usual (a pipe with no writer reads as empty).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      return FilePtr(std::make_unique<HostFile>(fd, path));
    }
    if (errno != EINTR) return errs::fail(errs::sysError("open", path));
  }
}

Result<FileInfo> statHost(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errs::fail(errs::sysError("stat", path));
  return infoOf(st);
}

}  // namespace vellmark::platform
