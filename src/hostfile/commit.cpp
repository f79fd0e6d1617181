#include "hostfile/commit.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <mutex>

#include "gofmt/gofmt.h"
#include "hostfile/osfile.h"
#include "hostfile/registry.h"
#include "lexpath/lexpath.h"

namespace vellmark::hostfile {

namespace {

constexpr const char* kNoCommit = "publication did not commit";

// Applies a caller's word: an empty one passes the failure (the last argument) through; a word
// with explicit argument indexes sees every argument, any other only as many as it has verbs.
Error say(const std::string& word, std::initializer_list<gofmt::Arg> args) {
  std::span<const gofmt::Arg> list(args.begin(), args.size());
  if (word.empty()) {
    if (!list.empty()) {
      if (const auto* e = std::get_if<const Error*>(&list.back().value())) return **e;
    }
    return Error(kNoCommit);
  }
  if (word.find("%[") != std::string::npos) return gofmt::verrorf(word, list);
  auto verbs = static_cast<std::size_t>(std::max(0, gofmt::verbCount(word)));
  return gofmt::verrorf(word, list.first(std::min(verbs, list.size())));
}

// A word used as plain text.
Error plainText(const std::string& word) {
  return Error(word.empty() ? kNoCommit : word);
}

void removeTree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

Status mkdirAll(const std::string& path, std::uint32_t perm) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return errs::fail(errs::sysError("mkdir", path, ENOTDIR));
  }
  std::string parent = lexpath::dir(path);
  if (parent != path) VM_CHECK(mkdirAll(parent, perm));
  if (::mkdir(path.c_str(), static_cast<mode_t>(perm)) != 0) {
    int code = errno;
    // Someone else made it meanwhile: as good as ours.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return errs::fail(errs::sysError("mkdir", path, code));
  }
  return {};
}

class Txn {
 public:
  explicit Txn(const Set& set) : set_(set) {
    ops_ = set_.Ops ? set_.Ops : std::make_shared<OS>();
    staged_.resize(set_.Files.size());
    backups_.resize(set_.Files.size());
  }

  std::pair<Result, Status> run() {
    const Words& w = set_.Words;
    for (std::size_t i = 0; i < set_.Files.size(); ++i) {
      const File& f = set_.Files[i];
      if (set_.Check) {
        if (auto st = set_.Check(Step::Stage, i); !st) return finish(st.error(), false);
      }
      if (f.Staging == StagingMode::Temp && !f.Remove && f.Folder.empty()) {
        auto path = stage(tempDir(i), f.Data, f.Perm);
        if (!path) return finish(say(w.Stage, {path.error()}), false);
        staged_[i] = *path;
      }
      if (f.Remove || (f.Overwrite == OverwriteMode::Backup && f.Seen == SeenMode::Present &&
                       f.Folder.empty())) {
        auto path = stage(tempDir(i), f.Prior, 0);
        if (!path) return finish(say(w.StageBackup, {path.error()}), false);
        backups_[i] = *path;
      }
    }
    if (set_.Dirs == DirsMode::Undoable && set_.MakeRoot) {
      if (auto st = mkdirAll(lexpath::dir(set_.Root), set_.DirPerm); !st) {
        return finish(st.error(), true);
      }
      if (auto st = mkdirUndoable(set_.Root); !st) return finish(st.error(), true);
    }
    for (std::size_t i = 0; i < set_.Files.size(); ++i) {
      if (auto st = publish(i); !st) return finish(st.error(), true);
      ++res_.Done;
    }
    return finish(std::nullopt, true);
  }

 private:
  struct Undo {
    std::function<std::optional<Error>()> run;
    // The file whose restore this is; failures of other actions are ignored.
    std::optional<std::size_t> file;
  };

  std::string tempDir(std::size_t i) const {
    if (!set_.Dir.empty()) return set_.Dir;
    if (set_.Claim) return set_.Files[i].Path;
    return lexpath::dir(set_.Files[i].Path);
  }

  // --- staging ---

  // Creates a temporary, through the registry when the set recovers leftovers. A failed
  // sweep comes back as it is, any other failure with the Create word.
  errs::Result<std::unique_ptr<TempFile>> createTemp(const std::string& dir) {
    const Words& w = set_.Words;
    if (!set_.Recover) {
      auto f = ops_->CreateTemp(dir, set_.Temp);
      if (!f) return errs::fail(say(w.Create, {f.error()}));
      return f;
    }
    std::lock_guard lock(detail::registryMutex());
    auto id = dirIdentity(dir);
    if (!id) return errs::fail(id.error());
    VM_CHECK(detail::sweepLocked(dir, *id, set_.Recover, *ops_));
    auto f = ops_->CreateTemp(dir, set_.Temp);
    if (!f) return errs::fail(say(w.Create, {f.error()}));
    ids_.push_back(detail::registerActive(*id, lexpath::base((*f)->Name())));
    if (std::none_of(swept_.begin(), swept_.end(), [&](const auto& s) { return s.first == dir; })) {
      swept_.emplace_back(dir, *id);
    }
    return f;
  }

  errs::Result<platform::FileIdentity> dirIdentity(const std::string& dir) const {
    if (set_.DirInfo && !set_.Dir.empty()) return *set_.DirInfo;
    auto st = platform::statPath(dir);
    if (!st)
      return errs::fail(gofmt::errorf("inspect temporary saves before writing: %w", st.error()));
    return st->id;
  }

  errs::Result<std::string> stage(const std::string& dir, const Bytes& data, std::uint32_t perm) {
    const Words& w = set_.Words;
    auto created = createTemp(dir);
    if (!created) return errs::fail(created.error());
    TempFile& file = **created;
    std::string path = lexpath::join({dir, lexpath::base(file.Name())});
    if (auto st = file.Write(data); !st) {
      return errs::fail(cleanupStaged(file, false, path, say(w.Write, {st.error()})));
    }
    if (set_.Sync) {
      if (auto st = file.Sync(); !st) {
        return errs::fail(cleanupStaged(file, false, path, say(w.Sync, {st.error()})));
      }
    }
    if (auto st = file.Close(); !st) {
      return errs::fail(cleanupStaged(file, true, path, say(w.Close, {st.error()})));
    }
    if (perm != 0 && ::chmod(path.c_str(), static_cast<mode_t>(perm & 07777)) != 0) {
      return errs::fail(cleanupStaged(file, true, path, errs::sysError("chmod", path)));
    }
    return path;
  }

  Error cleanupStaged(TempFile& file, bool closed, const std::string& path, Error err) {
    const Words& w = set_.Words;
    std::vector<Error> all{std::move(err)};
    if (!closed) {
      if (auto st = file.Close(); !st && !w.CloseCleanup.empty()) {
        all.push_back(say(w.CloseCleanup, {st.error()}));
      }
    }
    if (auto st = ops_->Remove(path);
        !st && !errs::is(st.error(), errs::ErrNotExist) && !w.Cleanup.empty()) {
      all.push_back(say(w.Cleanup, {lexpath::base(path), st.error()}));
    }
    dropRegistrations(false);
    if (all.size() == 1) return all.front();
    return errs::join(std::move(all));
  }

  void dropRegistrations(bool sweep_after) {
    std::lock_guard lock(detail::registryMutex());
    detail::dropActive(ids_);
    ids_.clear();
    if (!sweep_after) return;
    for (const auto& [dir, id] : swept_) {
      (void)detail::sweepLocked(dir, id, set_.Recover, *ops_);
    }
  }

  // --- publication ---

  Status publish(std::size_t i) {
    const File& f = set_.Files[i];
    const Words& w = set_.Words;
    if (set_.Claim) return claim(i);
    if (set_.Check) VM_CHECK(set_.Check(Step::Publish, i));
    if (f.Remove) {
      VM_CHECK(ops_->Remove(f.Path));
      undo_.push_back({[this, i]() -> std::optional<Error> { return restoreDeleted(i); }, i});
      return {};
    }
    if (!f.Folder.empty()) return swapFolder(i);
    if (f.Staging == StagingMode::Direct) return writeDirect(i);
    if (f.Overwrite != OverwriteMode::Never && f.Seen != SeenMode::Absent) {
      if (auto st = ops_->Replace(staged_[i], f.Path); !st) {
        return errs::fail(say(w.Publish, {f.Path, st.error()}));
      }
      staged_[i].clear();
      if (!backups_[i].empty()) {
        undo_.push_back({[this, i]() -> std::optional<Error> {
                           auto st = ops_->Replace(backups_[i], set_.Files[i].Path);
                           if (!st) return st.error();
                           backups_[i].clear();
                           return std::nullopt;
                         },
                         i});
      }
      return {};
    }
    auto pub = ops_->Publish(staged_[i], f.Path);
    if (!pub) return errs::fail(say(w.Publish, {f.Path, pub.error()}));
    if (!pub->Committed) {
      Error not_committed = say(w.NoCommit, {f.Path});
      if (w.Publish.empty()) return errs::fail(not_committed);
      return errs::fail(say(w.Publish, {f.Path, not_committed}));
    }
    staged_[i].clear();
    undo_.push_back({[this, i]() -> std::optional<Error> {
                       auto st = ops_->Remove(set_.Files[i].Path);
                       if (!st) return st.error();
                       return std::nullopt;
                     },
                     i});
    return {};
  }

  std::optional<Error> restoreDeleted(std::size_t i) {
    if (set_.Check) {
      if (auto st = set_.Check(Step::Restore, i); !st) return st.error();
    }
    auto pub = ops_->Publish(backups_[i], set_.Files[i].Path);
    if (!pub) return pub.error();
    if (!pub->Committed) return plainText(set_.Words.RestoreNoCommit);
    backups_[i].clear();
    return std::nullopt;
  }

  Status claim(std::size_t i) {
    const Words& w = set_.Words;
    for (int attempt = 0;; ++attempt) {
      std::optional<std::string> candidate = set_.Claim(attempt);
      if (!candidate) return errs::fail(plainText(w.NoName));
      if (set_.Check) VM_CHECK(set_.Check(Step::Publish, i));
      auto pub = ops_->Publish(staged_[i], lexpath::join({tempDir(i), *candidate}));
      if (pub) {
        if (!pub->Committed) return errs::fail(say(w.NoCommit, {*candidate}));
        staged_[i].clear();
        res_.Name = *candidate;
        return {};
      }
      if (!IsCollision(pub.error())) return errs::fail(say(w.Publish, {*candidate, pub.error()}));
    }
  }

  Status mkdirUndoable(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return {};
    if (::mkdir(path.c_str(), static_cast<mode_t>(set_.DirPerm)) != 0) {
      return errs::fail(errs::sysError("mkdir", path));
    }
    undo_.push_back({[this, path]() -> std::optional<Error> {
                       (void)ops_->Remove(path);
                       return std::nullopt;
                     },
                     std::nullopt});
    return {};
  }

  Status writeDirect(std::size_t i) {
    const File& f = set_.Files[i];
    std::string parent = lexpath::dir(f.Path);
    if (set_.Dirs == DirsMode::Parents) {
      VM_CHECK(mkdirAll(parent, set_.DirPerm));
    } else if (set_.Dirs == DirsMode::Undoable) {
      std::string rel;
      if (!lexpath::rel(set_.Root, parent, rel)) {
        return errs::fail(gofmt::errorf("Rel: can't make %s relative to %s", parent, set_.Root));
      }
      if (rel != ".") {
        std::string cur = set_.Root;
        std::size_t start = 0;
        while (start <= rel.size()) {
          std::size_t end = rel.find('/', start);
          if (end == std::string::npos) end = rel.size();
          cur = lexpath::join({cur, rel.substr(start, end - start)});
          VM_CHECK(mkdirUndoable(cur));
          start = end + 1;
        }
      }
    }
    // In place: created or truncated, nothing to undo. Otherwise exclusive, removed again on
    // failure unless kept.
    const bool in_place = f.Overwrite != OverwriteMode::Never;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (in_place ? O_TRUNC : O_EXCL);
    int fd = ::open(f.Path.c_str(), flags, static_cast<mode_t>(f.Perm & 07777));
    if (fd < 0) {
      Error err = errs::sysError("open", f.Path);
      return errs::fail(in_place ? err : say(set_.Words.Create, {err}));
    }
    if (!in_place && !f.Keep) {
      undo_.push_back({[this, i]() -> std::optional<Error> {
                         (void)ops_->Remove(set_.Files[i].Path);
                         return std::nullopt;
                       },
                       std::nullopt});
    }
    std::unique_ptr<TempFile> out = detail::openedFile(fd, f.Path);
    Status st = !in_place && f.Stream ? f.Stream(*out) : out->Write(f.Data);
    if (st && set_.Sync) st = out->Sync();
    Status closed = out->Close();
    return st ? closed : st;
  }

  // The folder renames go through Replace so that a caller's operations see them too.
  Status swapFolder(std::size_t i) {
    const File& f = set_.Files[i];
    if (f.Backup.empty()) return ops_->Replace(f.Folder, f.Path);
    if (f.Stale) removeTree(f.Backup);
    VM_CHECK(ops_->Replace(f.Path, f.Backup));
    auto swapped = ops_->Replace(f.Folder, f.Path);
    if (swapped) {
      removeTree(f.Backup);
      return {};
    }
    auto restored = ops_->Replace(f.Backup, f.Path);
    if (restored || set_.Words.RestoreFolder.empty()) return swapped;
    retained_ = true;
    return errs::fail(say(set_.Words.RestoreFolder, {swapped.error(), f.Backup, restored.error()}));
  }

  // A backup whose restore failed may hold the only copy of the old content. It leaves the
  // temporaries' names for one that no sweep claims, in this process or a later one; where no
  // such name can be taken it stays put, out of this process's sweeps. The failure says where.
  void keepBackup(std::size_t i, std::vector<Error>& report) {
    std::string path = backups_[i];
    backups_[i].clear();
    std::string dir = lexpath::dir(path);
    std::string kept = moveOutOfSweeps(path, lexpath::base(set_.Files[i].Path));
    if (kept.empty()) {
      kept = path;
      auto st = platform::statPath(dir);
      std::lock_guard lock(detail::registryMutex());
      if (st) {
        detail::keepForever(st->id, lexpath::base(path));
      } else if (set_.DirInfo) {
        detail::keepForever(*set_.DirInfo, lexpath::base(path));
      }
    }
    report.push_back(
        gofmt::errorf("the previous content of %s is kept in %s", set_.Files[i].Path, kept));
  }

  // Renames a backup, without replacing anything, to "<target>.previous" (or a numbered
  // variant) beside it; the empty text when none could be taken.
  std::string moveOutOfSweeps(const std::string& path, const std::string& target) {
    constexpr int kAttempts = 100;
    std::string dir = lexpath::dir(path);
    for (int n = 0; n < kAttempts; ++n) {
      std::string name = target + ".previous" + (n == 0 ? "" : "-" + std::to_string(n));
      if (set_.Recover && set_.Recover(name)) continue;
      std::string to = lexpath::join({dir, name});
      auto pub = ops_->Publish(path, to);
      if (pub && pub->Committed) return to;
      if (!pub && IsCollision(pub.error())) continue;
      return {};
    }
    return {};
  }

  // --- end ---

  std::pair<Result, Status> finish(std::optional<Error> failure, bool publishing) {
    const Words& w = set_.Words;
    std::vector<Error> report;
    if (failure) report.push_back(*failure);
    if (failure && publishing) {
      for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        std::optional<Error> err = it->run();
        if (!err || !it->file) continue;
        std::size_t i = *it->file;
        if (!w.Restore.empty()) {
          report.push_back(say(w.Restore, {set_.Files[i].Path, backups_[i], *err}));
        }
        if (!backups_[i].empty()) keepBackup(i, report);
      }
    }
    if (!w.Cleanup.empty()) {
      if (failure) {
        for (const std::string& s : staged_) {
          if (s.empty()) continue;
          if (auto st = ops_->Remove(s); !st && !errs::is(st.error(), errs::ErrNotExist)) {
            report.push_back(say(w.Cleanup, {lexpath::base(s), st.error()}));
          }
        }
      }
      // Backups stay for the sweep, which on success runs once more here.
      dropRegistrations(!failure);
    } else {
      for (const std::string& s : staged_) {
        if (!s.empty()) (void)ops_->Remove(s);
      }
      for (const std::string& b : backups_) {
        if (!b.empty()) (void)ops_->Remove(b);
      }
      dropRegistrations(false);
    }
    if (!set_.Discard.empty() && !retained_) removeTree(set_.Discard);
    if (!failure) return {res_, Status{}};
    if (report.size() == 1) return {res_, errs::fail(report.front())};
    return {res_, errs::fail(errs::join(std::move(report)))};
  }

  Set set_;
  std::shared_ptr<Ops> ops_;
  std::vector<std::string> staged_;
  std::vector<std::string> backups_;
  std::vector<Undo> undo_;
  std::vector<std::uint64_t> ids_;
  // Folders where this transaction registered temporaries, swept again after a success.
  std::vector<std::pair<std::string, platform::FileIdentity>> swept_;
  bool retained_ = false;
  Result res_;
};

}  // namespace

std::pair<Result, Status> Commit(const Set& set) {
  return Txn(set).run();
}

}  // namespace vellmark::hostfile
