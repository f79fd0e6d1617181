// The sweep of leftover temporaries and the process-wide registry that protects the
// temporaries of running transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "hostfile/commit.h"
#include "hostfile/folder_test.h"
#include "testkit/tempdir.h"
#include "unitext/unitext.h"

namespace vellmark::hostfile {
namespace {

namespace fs = std::filesystem;

bool isTemp(const std::string& n) {
  return n.rfind(".tmp", 0) == 0 || n.rfind(".TMP", 0) == 0;
}

using testfixture::names;

Set savesSet(const std::string& dir, const std::string& target, std::string_view data) {
  Set set;
  set.Dir = dir;
  set.Temp = ".tmp*";
  set.Recover = isTemp;
  set.Words.Cleanup = "cleanup %s: %w";
  File f;
  f.Path = target;
  f.Data.assign(data.begin(), data.end());
  set.Files = {f};
  return set;
}

// Removing .tmp-a or .tmp-b fails.
struct RemoveFault : OS {
  Status Remove(const std::string& path) override {
    if (path.ends_with("/.tmp-a") || path.ends_with("/.tmp-b")) return errs::fail("busy");
    return OS::Remove(path);
  }
};

TEST(Recovery, SweepsLeftoversButNotTheTemporariesOfARunningTransaction) {
  testkit::TempDir dir;
  dir.write(".tmp-interrupted", "junk");
  dir.write("keep.txt", "not ours");
  dir.mkdir(".tmp-folder");

  Set outer = savesSet(dir.path(), dir / "outer.sav", "outer");
  std::string outer_temp;
  outer.Check = [&](Step step, std::size_t) -> Status {
    if (step != Step::Publish) return {};
    // The earlier sweep removed the leftover before this transaction's temporary was made.
    EXPECT_FALSE(fs::exists(dir / ".tmp-interrupted"));
    for (const std::string& n : names(dir.path())) {
      if (n.rfind(".tmp", 0) == 0 && n != ".tmp-folder") outer_temp = n;
    }
    // A file whose name differs only by case from the running temporary counts as it.
    std::string look_alike = unitext::upper(outer_temp);
    dir.write(look_alike, "look-alike");
    dir.write(".tmp-second", "junk");
    auto [res, st] = Commit(savesSet(dir.path(), dir / "inner.sav", "inner"));
    EXPECT_TRUE(st);
    EXPECT_TRUE(fs::exists(dir / outer_temp));
    EXPECT_TRUE(fs::exists(dir / look_alike));
    EXPECT_FALSE(fs::exists(dir / ".tmp-second"));
    return {};
  };
  auto [res, st] = Commit(outer);
  ASSERT_TRUE(st) << st.error().message();
  ASSERT_FALSE(outer_temp.empty());
  // Folders are never swept; the look-alike goes in the sweep after the outer success.
  EXPECT_EQ(names(dir.path()),
            (std::vector<std::string>{".tmp-folder", "inner.sav", "keep.txt", "outer.sav"}));
}

TEST(Recovery, FailuresStopBeforeAnyTemporaryIsCreated) {
  testkit::TempDir dir;
  std::string missing = dir / "missing";
  struct Case {
    std::string dir;
    std::string want;
  };
  const Case cases[] = {
      {dir.path(),
       "recover temporary saves before writing; no new save was started: remove hidden "
       "temporary save .tmp-a: busy\nremove hidden temporary save .tmp-b: busy"},
      {missing, "inspect temporary saves before writing: open " + missing + ": " +
                    errs::fromErrno(ENOENT).message()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    dir.write(".tmp-a", "a");
    dir.write(".tmp-b", "b");
    dir.write(".tmp-c", "c");
    Set set = savesSet(c.dir, dir / "x.sav", "x");
    set.DirInfo = platform::FileIdentity{};  // so that the listing is what fails
    set.Ops = std::make_shared<RemoveFault>();
    auto [res, st] = Commit(set);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), c.want);
    EXPECT_FALSE(fs::exists(dir / "x.sav"));
    if (c.dir == dir.path()) {
      // The sweep went on past the failures; nothing new was staged.
      EXPECT_EQ(names(dir.path()), (std::vector<std::string>{".tmp-a", ".tmp-b"}));
    }
  }
}

TEST(Recovery, ConcurrentTransactionsInOneFolderNeverRemoveEachOthersTemporaries) {
  testkit::TempDir dir;
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::string> failures[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kEach; ++k) {
        std::string name = "f" + std::to_string(t) + "_" + std::to_string(k);
        // Enough content that the writes of one overlap the sweeps of the others.
        auto [res, st] = Commit(savesSet(dir.path(), dir / name, std::string(1 << 18, 'x')));
        if (!st) failures[t].push_back(st.error().message());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], std::vector<std::string>{});
  auto left = names(dir.path());
  EXPECT_EQ(left.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_TRUE(std::none_of(left.begin(), left.end(), isTemp));
}

}  // namespace
}  // namespace vellmark::hostfile
