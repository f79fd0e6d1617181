#include "hostfile/commit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "errs/errs.h"
#include "gofmt/gofmt.h"
#include "hostfile/folder_test.h"
#include "lexpath/lexpath.h"
#include "testkit/tempdir.h"

namespace vellmark::hostfile {
namespace {

namespace fs = std::filesystem;

Bytes bytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

std::string text(const std::string& path) {
  auto b = testkit::readFile(path);
  return std::string(b.begin(), b.end());
}

using testfixture::names;

bool startsWith(const std::string& s, std::string_view p) {
  return s.rfind(p, 0) == 0;
}

std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& n : names(dir)) {
    if (startsWith(n, ".tmp")) out.push_back(n);
  }
  return out;
}

// The operating system's operations, failing where a test says so.
struct FaultOps : OS {
  std::function<std::optional<Error>(const std::string& dir)> create;
  std::function<std::optional<Error>(const std::string& from, const std::string& to)> publish;
  std::function<std::optional<Error>(const std::string& from, const std::string& to)> replace;
  std::function<std::optional<Error>(const std::string& path)> remove;
  bool uncommitted = false;
  std::atomic<int> creates{0};

  errs::Result<std::unique_ptr<TempFile>> CreateTemp(const std::string& dir,
                                                     const std::string& pattern) override {
    ++creates;
    if (create) {
      if (auto e = create(dir)) return errs::fail(*e);
    }
    return OS::CreateTemp(dir, pattern);
  }
  errs::Result<PublishResult> Publish(const std::string& from, const std::string& to) override {
    if (publish) {
      if (auto e = publish(from, to)) return errs::fail(*e);
    }
    if (uncommitted) return PublishResult{};
    return OS::Publish(from, to);
  }
  Status Remove(const std::string& path) override {
    if (remove) {
      if (auto e = remove(path)) return errs::fail(*e);
    }
    return OS::Remove(path);
  }
  Status Replace(const std::string& from, const std::string& to) override {
    if (replace) {
      if (auto e = replace(from, to)) return errs::fail(*e);
    }
    return OS::Replace(from, to);
  }
};

File newFile(const std::string& path, std::string_view data) {
  File f;
  f.Path = path;
  f.Data = bytes(data);
  return f;
}

File replaceWithBackup(const std::string& path, std::string_view data, std::string_view prior) {
  File f = newFile(path, data);
  f.Overwrite = OverwriteMode::Backup;
  f.Seen = SeenMode::Present;
  f.Prior = bytes(prior);
  return f;
}

File removal(const std::string& path, std::string_view prior) {
  File f;
  f.Path = path;
  f.Remove = true;
  f.Seen = SeenMode::Present;
  f.Prior = bytes(prior);
  return f;
}

TEST(Commit, PublishesNewReplacedAndDeletedFilesAndLeavesNoTemporaries) {
  testkit::TempDir dir;
  dir.write("b.txt", "old b");
  dir.write("c.txt", "old c");
  Set set;
  set.Temp = ".tmp*";
  set.Files = {newFile(dir / "a.txt", "new a"), replaceWithBackup(dir / "b.txt", "new b", "old b"),
               removal(dir / "c.txt", "old c")};
  set.Files[0].Perm = 0640;

  auto [res, st] = Commit(set);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(res.Done, 3);
  EXPECT_EQ(text(dir / "a.txt"), "new a");
  EXPECT_EQ(text(dir / "b.txt"), "new b");
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  struct stat sb {};
  ASSERT_EQ(::stat((dir / "a.txt").c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0640u);
}

// A set of four files whose last one fails, before or during publication: every final name
// keeps its old content and no temporary is left.
TEST(Commit, FailureHalfwayLeavesTheOldContent) {
  struct Case {
    const char* name;
    bool fail_staging;
    int done;
  };
  for (const Case& c : {Case{"staging", true, 0}, Case{"publication", false, 3}}) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    dir.write("b.txt", "old b");
    dir.write("c.txt", "old c");
    auto ops = std::make_shared<FaultOps>();
    std::string d = dir / "d.txt";
    if (c.fail_staging) {
      ops->create = [n = 0](const std::string&) mutable -> std::optional<Error> {
        // d's temporary: after a, b, b's backup and c's backup.
        if (++n == 5) return Error("disk full");
        return std::nullopt;
      };
    } else {
      ops->publish = [d](const std::string&, const std::string& to) -> std::optional<Error> {
        if (to == d) return Error("disk full");
        return std::nullopt;
      };
    }
    Set set;
    set.Temp = ".tmp*";
    set.Ops = ops;
    set.Words.Publish = "write %s: %w";
    set.Files = {newFile(dir / "a.txt", "new a"),
                 replaceWithBackup(dir / "b.txt", "new b", "old b"),
                 removal(dir / "c.txt", "old c"), newFile(d, "new d")};

    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), c.fail_staging ? "disk full" : "write " + d + ": disk full");
    EXPECT_EQ(res.Done, c.done);
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(text(dir / "b.txt"), "old b");
    EXPECT_EQ(text(dir / "c.txt"), "old c");
  }
}

TEST(Commit, ExistingTargetIsReplacedOnlyWhenAskedAndNotSeenAbsent) {
  struct Case {
    OverwriteMode overwrite;
    SeenMode seen;
    bool replaced;
  };
  const Case cases[] = {
      {OverwriteMode::Never, SeenMode::NotLooked, false},
      {OverwriteMode::Never, SeenMode::Present, false},
      // The caller saw no file: one that appeared meanwhile is not replaced.
      {OverwriteMode::Replace, SeenMode::Absent, false},
      {OverwriteMode::Backup, SeenMode::Absent, false},
      {OverwriteMode::Replace, SeenMode::NotLooked, true},
      {OverwriteMode::Replace, SeenMode::Present, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.overwrite) << "/" << int(c.seen));
    testkit::TempDir dir;
    std::string target = dir.write("save.dat", "theirs");
    Set set;
    set.Temp = ".tmp*";
    set.Words.Publish = "save %s: %w";
    set.Files = {newFile(target, "ours")};
    set.Files[0].Overwrite = c.overwrite;
    set.Files[0].Seen = c.seen;

    auto [res, st] = Commit(set);
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{"save.dat"});
    if (c.replaced) {
      ASSERT_TRUE(st) << st.error().message();
      EXPECT_EQ(res.Done, 1);
      EXPECT_EQ(text(target), "ours");
      continue;
    }
    ASSERT_FALSE(st);
    EXPECT_EQ(res.Done, 0);
    EXPECT_EQ(text(target), "theirs");
    EXPECT_TRUE(IsCollision(st.error()));
    const std::string& msg = st.error().message();
    EXPECT_TRUE(startsWith(msg, "save " + target + ": publish " + dir.path() + "/.tmp")) << msg;
    std::string tail = " " + target + ": " + errs::fromErrno(EEXIST).message();
    EXPECT_TRUE(msg.ends_with(tail)) << msg;
  }
}

TEST(Commit, ClaimTakesTheFirstFreeNameAndFailsWithTheNoNameText) {
  testkit::TempDir dir;
  dir.write("saves/save1.sav", "one");
  dir.write("saves/save2.sav", "two");
  std::vector<int> attempts;
  Set set;
  set.Temp = ".tmp*";
  set.Words.NoName = "no free save name";
  set.Files = {newFile(dir / "saves", "three")};
  set.Claim = [&](int n) -> std::optional<std::string> {
    attempts.push_back(n);
    if (n >= 3) return std::nullopt;
    return "save" + std::to_string(n + 1) + ".sav";
  };

  auto [res, st] = Commit(set);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(res.Name, "save3.sav");
  EXPECT_EQ(res.Done, 1);
  EXPECT_EQ(attempts, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(text(dir / "saves/save3.sav"), "three");

  // Every candidate now taken.
  auto [res2, st2] = Commit(set);
  ASSERT_FALSE(st2);
  EXPECT_EQ(st2.error().message(), "no free save name");
  EXPECT_EQ(res2.Name, "");
  EXPECT_EQ(names(dir / "saves"),
            (std::vector<std::string>{"save1.sav", "save2.sav", "save3.sav"}));
}

// A restore that fails keeps its backup, the only copy of the old content: it is moved to a
// name that no sweep claims, so neither this process nor a later one removes it, and the
// failure names it. Where that move is refused it stays put, out of this process's sweeps.
TEST(Commit, FailedRestoreKeepsTheBackupOutOfEverySweep) {
  struct Case {
    const char* name;
    bool deleted;  // the file was deleted (restored by publishing), else replaced
    bool move_refused;
    std::string restore_word;
    std::string cleanup_word;
    // The restore line, given the path and the backup path; empty when not reported.
    std::function<std::string(const std::string&, const std::string&)> line;
  };
  const Case cases[] = {
      {"replaced, three verbs", false, false, "restore %s from %s: %w", "",
       [](const std::string& p, const std::string& b) {
         return "restore " + p + " from " + b + ": refused";
       }},
      {"replaced, two verbs", false, false, "restore %s from %s", "cleanup %s: %w",
       [](const std::string& p, const std::string& b) { return "restore " + p + " from " + b; }},
      {"replaced, no word", false, false, "", "", nullptr},
      {"deleted, indexed word", true, false, "%[3]v (restoring %[1]s)", "",
       [](const std::string& p, const std::string&) { return "refused (restoring " + p + ")"; }},
      {"replaced, move refused", false, true, "", "cleanup %s: %w", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    std::string target = dir.write("b.txt", "old b");
    std::string d = dir / "d.txt";
    std::string previous = dir / "b.txt.previous";
    // A name the move would like is taken: it is not replaced.
    std::string taken = dir.write("b.txt.previous", "someone else's");
    auto ops = std::make_shared<FaultOps>();
    std::string backup;  // seen as the source of the second replace or of the move
    int replaces = 0;
    ops->publish = [&](const std::string& from, const std::string& to) -> std::optional<Error> {
      if (to == d) return Error("disk full");
      if (startsWith(lexpath::base(to), "b.txt.previous")) {
        backup = from;
        if (c.move_refused) return Error("read-only");
      }
      return std::nullopt;
    };
    ops->replace = [&](const std::string& from, const std::string&) -> std::optional<Error> {
      if (++replaces == 2) {  // the second puts the backup back
        backup = from;
        return Error("refused");
      }
      return std::nullopt;
    };
    Set set;
    set.Dir = dir.path();
    set.Temp = ".tmp*";
    set.Recover = [](const std::string& n) { return startsWith(n, ".tmp"); };
    set.Ops = ops;
    set.Words.Restore = c.restore_word;
    set.Words.Cleanup = c.cleanup_word;
    set.Files = {c.deleted ? removal(target, "old b") : replaceWithBackup(target, "new b", "old b"),
                 newFile(d, "new d")};
    if (c.deleted) {
      set.Check = [](Step step, std::size_t) -> Status {
        if (step == Step::Restore) return errs::fail("refused");
        return {};
      };
    }

    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    EXPECT_EQ(res.Done, 1);
    ASSERT_FALSE(backup.empty());
    std::string kept = c.move_refused ? backup : previous + "-1";
    EXPECT_EQ(text(kept), "old b");
    EXPECT_EQ(text(taken), "someone else's");
    if (c.move_refused) {
      EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{lexpath::base(backup)});
    } else {
      // No sweep of any process claims the name: a sweep removes only what Recover claims.
      EXPECT_FALSE(set.Recover(lexpath::base(kept)));
      EXPECT_TRUE(temporaries(dir.path()).empty());
    }
    std::string want = "disk full\n";
    if (c.line) want += c.line(target, backup) + "\n";
    want += "the previous content of " + target + " is kept in " + kept;
    EXPECT_EQ(st.error().message(), want);

    // A later transaction over the folder sweeps ordinary leftovers but not the backup.
    std::string leftover = dir.write(".tmp-interrupted", "junk");
    Set next;
    next.Dir = dir.path();
    next.Temp = ".tmp*";
    next.Recover = set.Recover;
    next.Words.Cleanup = "cleanup %s: %w";
    next.Files = {newFile(dir / "e.txt", "e")};
    auto [res2, st2] = Commit(next);
    ASSERT_TRUE(st2) << st2.error().message();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(text(kept), "old b");
  }
}

TEST(Commit, WordsFormatTheirArgumentsOrPassTheFailureThrough) {
  const errs::Kind full{"disk full"};
  struct Case {
    Words words;
    bool fail_create;  // else the publication does not commit
    std::string want;  // "<path>" stands for the target
  };
  auto words = [](auto fill) {
    Words w;
    fill(w);
    return w;
  };
  const Case cases[] = {
      {Words{}, true, "disk full"},
      {words([](Words& w) { w.Stage = "stage: %w"; }), true, "stage: disk full"},
      {words([](Words& w) {
         w.Stage = "stage: %w";
         w.Create = "create (%v)";
       }),
       true, "stage: create (disk full)"},
      {Words{}, false, "publication did not commit"},
      {words([](Words& w) { w.NoCommit = "%s was not published"; }), false,
       "<path> was not published"},
      {words([](Words& w) { w.Publish = "publish %s: %w"; }), false,
       "publish <path>: publication did not commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    testkit::TempDir dir;
    std::string target = dir / "x.dat";
    auto ops = std::make_shared<FaultOps>();
    if (c.fail_create) {
      ops->create = [&](const std::string&) -> std::optional<Error> { return Error(full); };
    } else {
      ops->uncommitted = true;
    }
    Set set;
    set.Temp = ".tmp*";
    set.Ops = ops;
    set.Words = c.words;
    set.Files = {newFile(target, "x")};
    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    std::string want = c.want;
    if (auto at = want.find("<path>"); at != std::string::npos) want.replace(at, 6, target);
    EXPECT_EQ(st.error().message(), want);
    if (c.fail_create && c.words.Create.find("%w") == std::string::npos &&
        !c.words.Create.empty()) {
      EXPECT_FALSE(errs::is(st.error(), full));  // %v does not wrap
    } else if (c.fail_create) {
      EXPECT_TRUE(errs::is(st.error(), full));
    }
    EXPECT_EQ(names(dir.path()), std::vector<std::string>{});
  }
}

TEST(Commit, CheckHookStopsBeforeAnyChange) {
  testkit::TempDir dir;
  dir.write("b.txt", "old");
  std::vector<std::pair<Step, std::size_t>> seen;
  Set set;
  set.Temp = ".tmp*";
  set.Files = {newFile(dir / "a.txt", "a"), newFile(dir / "b.txt", "b")};
  set.Files[1].Overwrite = OverwriteMode::Replace;
  set.Check = [&](Step s, std::size_t i) -> Status {
    seen.emplace_back(s, i);
    if (s == Step::Publish && i == 1) return errs::fail("stopped by caller");
    return {};
  };
  auto [res, st] = Commit(set);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "stopped by caller");
  EXPECT_EQ(res.Done, 1);
  std::vector<std::pair<Step, std::size_t>> want = {
      {Step::Stage, 0}, {Step::Stage, 1}, {Step::Publish, 0}, {Step::Publish, 1}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(text(dir / "b.txt"), "old");
}

TEST(Commit, DirectWrites) {
  testkit::TempDir dir;
  std::string root = dir.mkdir("profile");
  std::string taken = dir.write("profile/taken.txt", "theirs");

  // An exclusive write over an existing file fails with the Create word.
  {
    Set set;
    set.Words.Create = "create: %w";
    set.Files = {newFile(taken, "ours")};
    set.Files[0].Staging = StagingMode::Direct;
    set.Files[0].Perm = 0644;
    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(),
              "create: open " + taken + ": " + errs::fromErrno(EEXIST).message());
    EXPECT_TRUE(IsCollision(st.error()));
    EXPECT_EQ(text(taken), "theirs");
  }

  // A later failure removes the folders made below Root and the new files, except a kept one;
  // a file written in place stays as written.
  {
    Set set;
    set.Dirs = DirsMode::Undoable;
    set.Root = root;
    File streamed;
    streamed.Path = root + "/maps/mine/a.txt";
    streamed.Staging = StagingMode::Direct;
    streamed.Perm = 0644;
    streamed.Stream = [](Writer& w) -> Status {
      VM_CHECK(w.Write(bytes("str")));
      return w.Write(bytes("eamed"));
    };
    File kept = newFile(root + "/kept.txt", "kept");
    kept.Staging = StagingMode::Direct;
    kept.Perm = 0644;
    kept.Keep = true;
    File in_place = newFile(taken, "rewritten");
    in_place.Staging = StagingMode::Direct;
    in_place.Overwrite = OverwriteMode::Replace;
    in_place.Perm = 0644;
    File clash = newFile(root + "/kept.txt", "again");
    clash.Staging = StagingMode::Direct;
    clash.Perm = 0644;
    set.Files = {streamed, kept, in_place, clash};
    set.Check = [&](Step s, std::size_t i) -> Status {
      if (s == Step::Publish && i == 3) {
        EXPECT_EQ(text(root + "/maps/mine/a.txt"), "streamed");
      }
      return {};
    };
    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    EXPECT_EQ(res.Done, 3);
    EXPECT_EQ(names(root), (std::vector<std::string>{"kept.txt", "taken.txt"}));
    EXPECT_EQ(text(root + "/kept.txt"), "kept");
    EXPECT_EQ(text(taken), "rewritten");
  }
}

TEST(Commit, MakeRootIsUndoneOnFailure) {
  testkit::TempDir dir;
  std::string root = dir / "new/profile";
  auto commit = [&](bool fail) {
    Set set;
    set.Dirs = DirsMode::Undoable;
    set.Root = root;
    set.MakeRoot = true;
    set.Temp = ".tmp*";
    set.Files = {newFile(root + "/options.ini", "x")};
    set.Files[0].Staging = StagingMode::Direct;
    set.Files[0].Perm = 0644;
    if (fail) set.Files.push_back(set.Files[0]);  // the second exclusive write clashes
    return Commit(set);
  };
  auto [res, st] = commit(true);
  ASSERT_FALSE(st);
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::exists(dir / "new"));  // parents are not undone

  auto [res2, st2] = commit(false);
  ASSERT_TRUE(st2) << st2.error().message();
  EXPECT_EQ(text(root + "/options.ini"), "x");
}

TEST(Commit, FolderSwap) {
  struct Case {
    const char* name;
    bool fail_swap;
    bool fail_restore;
    std::string restore_word;
    bool discard_kept;
  };
  const Case cases[] = {
      {"swapped", false, false, "", false},
      {"swap fails, restored", true, false, "%v; old folder in %s: %v", false},
      {"swap and restore fail, no word", true, true, "", false},
      {"swap and restore fail", true, true, "%v; old folder in %s: %v", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::TempDir dir;
    dir.write("mod/old.txt", "old");
    dir.write("staging/new.txt", "new");
    std::string discard = dir.mkdir("work");
    auto ops = std::make_shared<FaultOps>();
    int renames = 0;
    ops->replace = [&](const std::string&, const std::string&) -> std::optional<Error> {
      ++renames;
      if (renames == 2 && c.fail_swap) return Error("swap refused");
      if (renames == 3 && c.fail_restore) return Error("restore refused");
      return std::nullopt;
    };
    Set set;
    set.Ops = ops;
    set.Discard = discard;
    set.Words.RestoreFolder = c.restore_word;
    File f;
    f.Path = dir / "mod";
    f.Folder = dir / "staging";
    f.Backup = dir / "mod.old";
    f.Stale = true;
    dir.write("mod.old/stale.txt", "stale");
    set.Files = {f};

    auto [res, st] = Commit(set);
    EXPECT_EQ(fs::exists(discard), c.discard_kept);
    if (!c.fail_swap) {
      ASSERT_TRUE(st) << st.error().message();
      EXPECT_EQ(text(dir / "mod/new.txt"), "new");
      EXPECT_FALSE(fs::exists(dir / "mod.old"));
      continue;
    }
    ASSERT_FALSE(st);
    if (!c.fail_restore) {
      EXPECT_EQ(st.error().message(), "swap refused");
      EXPECT_EQ(text(dir / "mod/old.txt"), "old");
    } else if (c.restore_word.empty()) {
      EXPECT_EQ(st.error().message(), "swap refused");
    } else {
      EXPECT_EQ(st.error().message(),
                "swap refused; old folder in " + f.Backup + ": restore refused");
      EXPECT_EQ(text(dir / "mod.old/old.txt"), "old");
    }
  }
}

TEST(Commit, EmptySetRemovesOnlyTheNamedDiscardFolder) {
  testkit::TempDir dir;
  dir.write("work/part.bin", "x");
  Set set;
  auto [res, st] = Commit(set);
  ASSERT_TRUE(st);
  EXPECT_EQ(res.Done, 0);
  EXPECT_TRUE(fs::exists(dir / "work/part.bin"));
  set.Discard = dir / "work";
  auto [res2, st2] = Commit(set);
  ASSERT_TRUE(st2);
  EXPECT_FALSE(fs::exists(dir / "work"));
}

}  // namespace
}  // namespace vellmark::hostfile
