// The operating system's transaction operations.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "gofmt/gofmt.h"
#include "hostfile/commit.h"
#include "hostfile/osfile.h"
#include "lexpath/lexpath.h"

namespace vellmark::hostfile {

namespace {

class OSTempFile final : public TempFile {
 public:
  OSTempFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~OSTempFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Write(std::span<const std::uint8_t> data) override {
    if (fd_ < 0) return errs::fail(errs::pathError("write", name_, errs::ErrClosed));
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errs::fail(errs::sysError("write", name_));
      }
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }

  Status Close() override {
    if (fd_ < 0) return errs::fail(errs::pathError("close", name_, errs::ErrClosed));
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return errs::fail(errs::sysError("close", name_));
    return {};
  }

  std::string Name() const override { return name_; }

  Status Sync() override {
    if (fd_ < 0) return errs::fail(errs::pathError("sync", name_, errs::ErrClosed));
    if (::fsync(fd_) != 0) return errs::fail(errs::sysError("sync", name_));
    return {};
  }

 private:
  int fd_;
  std::string name_;
};

std::string randomPart() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  return std::to_string(static_cast<std::uint32_t>(gen()));
}

}  // namespace

std::unique_ptr<TempFile> detail::openedFile(int fd, std::string path) {
  return std::make_unique<OSTempFile>(fd, std::move(path));
}

errs::Result<std::unique_ptr<TempFile>> OS::CreateTemp(const std::string& dir,
                                                       const std::string& pattern) {
  if (pattern.find('/') != std::string::npos) {
    return errs::fail(errs::pathError("createtemp", pattern,
                                      Error("pattern contains path separator", errs::ErrInvalid)));
  }
  std::string prefix = pattern, suffix;
  if (auto star = pattern.rfind('*'); star != std::string::npos) {
    prefix = pattern.substr(0, star);
    suffix = pattern.substr(star + 1);
  }
  // A clash with an existing name only means another draw.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    std::string name = lexpath::join({dir.empty() ? "." : dir, prefix + randomPart() + suffix});
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return detail::openedFile(fd, name);
    if (errno != EEXIST) {
      return errs::fail(errs::sysError("createtemp", lexpath::join({dir, pattern})));
    }
  }
  return errs::fail(errs::sysError("createtemp", lexpath::join({dir, pattern}), EEXIST));
}

errs::Result<PublishResult> OS::Publish(const std::string& temp, const std::string& final_path) {
  VM_TRY(auto moved, platform::publishNoReplace(temp, final_path));
  PublishResult r;
  r.Committed = true;
  r.CleanupErr = std::move(moved.flush_error);
  return r;
}

Status OS::Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return {};
  int code = errno;
  if (code == EISDIR) {
    if (::rmdir(path.c_str()) == 0) return {};
    code = errno;
  }
  return errs::fail(errs::sysError("remove", path, code));
}

Status OS::Replace(const std::string& temp, const std::string& final_path) {
  if (::rename(temp.c_str(), final_path.c_str()) == 0) return {};
  Error cause = errs::fromErrno(errno);
  std::string msg = "rename " + temp + " " + final_path + ": " + cause.message();
  return errs::fail(errs::wrapping(std::move(msg), std::move(cause))
                        .withPayload(platform::LinkError{"rename", temp, final_path}));
}

// The Windows implementation would also recognise ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS;
// its operations report those as ErrExist.
bool IsCollision(const Error& err) {
  return errs::is(err, errs::ErrExist);
}

}  // namespace vellmark::hostfile
