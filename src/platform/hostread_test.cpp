#include "platform/hostread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include "testkit/tempdir.h"

namespace vellmark::platform {
namespace {

std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

TEST(ReadHostFile, ReadsRegularFilesAndRefusesEverythingElse) {
  testkit::TempDir dir;
  const std::string file = dir.write("main.res", "archive bytes");
  const std::string empty = dir.write("empty.res", "");
  const std::string folder = dir.mkdir("folder.res");
  const std::string fifo = dir / "pipe.res";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero_link = dir / "zero.res";
  std::filesystem::create_symlink("/dev/zero", zero_link);
  const std::string file_link = dir / "link.res";
  std::filesystem::create_symlink(file, file_link);

  struct Case {
    std::string path, want;
  };
  for (const Case& c :
       {Case{file, "archive bytes"}, Case{empty, ""}, Case{file_link, "archive bytes"}}) {
    auto b = readHostFile(c.path);
    ASSERT_TRUE(b) << c.path << ": " << b.error().message();
    EXPECT_EQ(text(*b), c.want);
  }
  // A pipe with no writer, an endless device and a folder are refused before any read: none
  // may stall the program or fill its memory.
  for (const std::string& path : {folder, fifo, std::string("/dev/zero"), zero_link}) {
    auto b = readHostFile(path);
    ASSERT_FALSE(b) << path;
    EXPECT_EQ(b.error().message(), "read " + path + ": not a file");
    EXPECT_TRUE(errs::is(b.error(), ErrNotFile));
    EXPECT_FALSE(errs::is(b.error(), errs::ErrNotExist));
  }
  auto gone = readHostFile(dir / "gone.res");
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "open " + (dir / "gone.res") + ": no such file or directory");
  EXPECT_TRUE(errs::is(gone.error(), errs::ErrNotExist));
}

// A file that says it holds `size` bytes and then yields more for as long as it is read, as a
// file that grows while it is read does.
class GrowingFile final : public File {
 public:
  explicit GrowingFile(std::int64_t size, std::uint32_t mode = FileInfo::TypeRegular | 0644)
      : size_(size), mode_(mode) {}
  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    const std::size_t n = std::min<std::size_t>(buf.size(), 3);
    std::fill_n(buf.begin(), n, std::uint8_t{'x'});
    read_ += n;
    return n;
  }
  Result<std::size_t> readAt(std::uint64_t, std::span<std::uint8_t> buf) override {
    return read(buf);
  }
  Result<FileInfo> stat() override { return FileInfo{size_, mode_}; }
  Status close() override { return {}; }
  std::size_t read_ = 0;

 private:
  std::int64_t size_;
  std::uint32_t mode_;
};

TEST(ReadAll, ReadsNoMoreThanTheSizeTheHostGave) {
  for (std::int64_t size : {0, 1, 3, 10, 65537}) {
    GrowingFile f(size);
    auto b = readAll(f);
    ASSERT_TRUE(b) << size << ": " << b.error().message();
    EXPECT_EQ(b->size(), static_cast<std::size_t>(size));
    EXPECT_EQ(f.read_, static_cast<std::size_t>(size));
  }
  // A file that ends before its size is read up to its end.
  auto shrunk = readAll(*memoryFile(Bytes{1, 2, 3}));
  EXPECT_EQ(shrunk.value(), (Bytes{1, 2, 3}));

  GrowingFile dev(0, 0020000 | 0666);
  auto refused = readAll(dev);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(errs::is(refused.error(), ErrNotFile));
  EXPECT_EQ(dev.read_, 0u);
}

// Runs `check` as a user without the power to read others' files: in a child that gives up
// root's powers when the test runs as root. True when the check held.
bool asUnprivileged(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t pid = ::fork();
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST(ReadHostFile, AnUnreadableFileIsAPermissionFailure) {
  testkit::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir.write("main.res", "secret");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_TRUE(asUnprivileged([&] {
    auto b = readHostFile(path);
    return !b && errs::is(b.error(), errs::ErrPermission) &&
           !errs::is(b.error(), errs::ErrNotExist) &&
           b.error().message() == "open " + path + ": permission denied";
  }));
}

}  // namespace
}  // namespace vellmark::platform
