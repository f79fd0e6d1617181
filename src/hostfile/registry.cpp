#include "hostfile/registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "gofmt/gofmt.h"
#include "lexpath/lexpath.h"
#include "unitext/unitext.h"

namespace vellmark::hostfile::detail {

namespace {

struct ActiveName {
  platform::FileIdentity dir;
  std::string name;
};

struct Registry {
  std::mutex mu;
  std::uint64_t next = 0;
  std::unordered_map<std::uint64_t, ActiveName> active;
  std::vector<ActiveName> kept;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool matches(const ActiveName& a, const platform::FileIdentity& dir, const std::string& name) {
  return a.dir == dir && unitext::equalFold(a.name, name);
}

bool protectedName(const platform::FileIdentity& dir, const std::string& name) {
  const Registry& r = registry();
  for (const auto& [id, a] : r.active) {
    if (matches(a, dir, name)) return true;
  }
  return std::any_of(r.kept.begin(), r.kept.end(),
                     [&](const ActiveName& a) { return matches(a, dir, name); });
}

struct Entry {
  std::string name;
  bool dir;
};

errs::Result<std::vector<Entry>> listDir(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errs::fail(errs::sysError("open", dir));
  std::vector<Entry> out;
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_dir = ::lstat(lexpath::join({dir, name}).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back({std::move(name), is_dir});
    errno = 0;
  }
  int code = errno;
  ::closedir(d);
  if (code != 0) return errs::fail(errs::sysError("readdirent", dir, code));
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

}  // namespace

std::mutex& registryMutex() {
  return registry().mu;
}

std::uint64_t registerActive(const platform::FileIdentity& dir, const std::string& name) {
  Registry& r = registry();
  std::uint64_t id = ++r.next;
  r.active[id] = ActiveName{dir, name};
  return id;
}

void dropActive(const std::vector<std::uint64_t>& ids) {
  for (std::uint64_t id : ids) registry().active.erase(id);
}

void keepForever(const platform::FileIdentity& dir, const std::string& name) {
  registry().kept.push_back(ActiveName{dir, name});
}

Status sweepLocked(const std::string& dir, const platform::FileIdentity& dir_id,
                   const std::function<bool(const std::string&)>& recover, Ops& ops) {
  auto entries = listDir(dir);
  if (!entries) {
    return errs::fail(gofmt::errorf("inspect temporary saves before writing: %w", entries.error()));
  }
  std::vector<Error> failures;
  for (const Entry& e : *entries) {
    if (e.dir || !recover(e.name) || protectedName(dir_id, e.name)) continue;
    auto removed = ops.Remove(lexpath::join({dir, e.name}));
    if (!removed && !errs::is(removed.error(), errs::ErrNotExist)) {
      failures.push_back(
          gofmt::errorf("remove hidden temporary save %s: %w", e.name, removed.error()));
    }
  }
  if (failures.empty()) return {};
  Error joined = errs::join(std::move(failures));
  return errs::fail(
      gofmt::errorf("recover temporary saves before writing; no new save was started: %w", joined));
}

}  // namespace vellmark::hostfile::detail
