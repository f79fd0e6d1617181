#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <span>

#include "gofmt/gofmt.h"

extern char** environ;

namespace vellmark::platform {
namespace {

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  void closeEnd(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
};

struct Actions {
  posix_spawn_file_actions_t a;
  Actions() { posix_spawn_file_actions_init(&a); }
  ~Actions() { posix_spawn_file_actions_destroy(&a); }
};

// stdin_null: standard input from /dev/null; out/err: write ends to put in place of 1 and 2.
Result<pid_t> spawn(const Command& cmd, bool stdin_null, int out_fd, int err_fd,
                    std::span<const int> close_fds) {
  Actions actions;
  int rc = 0;
  if (!cmd.dir.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions.a, cmd.dir.c_str());
  if (rc == 0 && stdin_null) {
    rc = posix_spawn_file_actions_addopen(&actions.a, 0, "/dev/null", O_RDONLY, 0);
  }
  if (rc == 0 && out_fd >= 0) rc = posix_spawn_file_actions_adddup2(&actions.a, out_fd, 1);
  if (rc == 0 && err_fd >= 0) rc = posix_spawn_file_actions_adddup2(&actions.a, err_fd, 2);
  for (int f : close_fds) {
    if (rc == 0) rc = posix_spawn_file_actions_addclose(&actions.a, f);
  }
  if (rc != 0) return errs::fail(errs::sysError("start", cmd.path, rc));

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(cmd.path.c_str()));
  for (const std::string& a : cmd.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  rc = posix_spawn(&pid, cmd.path.c_str(), &actions.a, nullptr, argv.data(), environ);
  if (rc != 0) return errs::fail(errs::sysError("start", cmd.path, rc));
  return pid;
}

bool executableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

Result<Process> Start(const Command& cmd) {
  VM_TRY(pid_t pid, spawn(cmd, false, -1, -1, {}));
  return Process{pid};
}

Result<int> Wait(Process p) {
  int status = 0;
  for (;;) {
    pid_t r = ::waitpid(p.pid, &status, 0);
    if (r == p.pid) break;
    if (r < 0 && errno == EINTR) continue;
    return errs::fail(errs::sysError("wait", gofmt::sprintf("%d", p.pid), errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

Result<Output> Run(const Command& cmd, std::size_t cap) {
  Pipe out, err;
  if (::pipe2(out.fd, O_CLOEXEC) != 0 || ::pipe2(err.fd, O_CLOEXEC) != 0) {
    return errs::fail(errs::sysError("start", cmd.path, errno));
  }
  const std::array<int, 2> read_ends = {out.fd[0], err.fd[0]};
  VM_TRY(pid_t pid, spawn(cmd, true, out.fd[1], err.fd[1], read_ends));
  out.closeEnd(1);
  err.closeEnd(1);

  Output result;
  std::string* sinks[2] = {&result.out, &result.err};
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  int open = 2;
  std::array<char, 4096> buf{};
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;  // the program is still reaped below
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::size_t room = cap > sinks[i]->size() ? cap - sinks[i]->size() : 0;
      sinks[i]->append(buf.data(), std::min(room, static_cast<std::size_t>(n)));
    }
  }
  VM_TRY(result.status, Wait(Process{pid}));
  return result;
}

Result<std::string> LookPath(std::string_view name, std::string_view path_list) {
  std::string n(name);
  if (n.find('/') != std::string::npos) {
    if (executableFile(n)) return n;
    return errs::fail(gofmt::errorf("exec: %q: %w", n, Error(errs::ErrNotExist)));
  }
  for (;;) {
    std::size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = std::string(dir) + "/" + n;
      if (executableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    path_list.remove_prefix(colon + 1);
  }
  return errs::fail(gofmt::errorf("exec: %q: executable file not found in $PATH: %w", n,
                                  Error(errs::ErrNotExist)));
}

Result<std::string> LookPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  return LookPath(name, path == nullptr ? "" : path);
}

std::string ExecutablePath() {
  std::array<char, PATH_MAX + 1> buf{};
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n <= 0) return "";
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config";
  return "";
}

}  // namespace vellmark::platform
