#include "installpath/resolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <thread>

#include "testkit/tempdir.h"

namespace vellmark::installpath {
namespace {

// An in-memory host: folders with their listings in order, and file contents. Folder reads are
// counted so tests can see the cache at work.
struct FakeHost {
  std::map<std::string, std::vector<platform::DirEntry>> dirs;
  std::map<std::string, std::string> files;
  std::map<std::string, int> reads;
  std::map<std::string, Error> read_failures;  // folders whose listing fails so
  std::mutex mu;

  void add(const std::string& rel, std::string data = {}, bool dir = false) {
    std::string parent = ".";
    std::string name = rel;
    if (auto slash = rel.rfind('/'); slash != std::string::npos) {
      parent = rel.substr(0, slash);
      name = rel.substr(slash + 1);
    }
    dirs[parent].push_back(platform::DirEntry{name, dir});
    if (dir) {
      dirs[rel];
    } else {
      files[rel] = std::move(data);
    }
  }

  HostOps ops() {
    HostOps o;
    o.read = [this](const std::string& rel) -> Result<std::vector<platform::DirEntry>> {
      std::lock_guard lock(mu);
      ++reads[rel];
      if (auto f = read_failures.find(rel); f != read_failures.end()) return errs::fail(f->second);
      auto it = dirs.find(rel);
      if (it == dirs.end())
        return errs::fail(errs::pathError("open", "/game/" + rel, errs::ErrNotExist));
      return it->second;
    };
    o.open = [this](const std::string& rel) -> Result<platform::FilePtr> {
      auto it = files.find(rel);
      if (it == files.end())
        return errs::fail(errs::pathError("open", "/game/" + rel, errs::ErrNotExist));
      return platform::memoryFile(Bytes(it->second.begin(), it->second.end()));
    };
    o.stat = [this](const std::string& rel) -> Result<platform::FileInfo> {
      if (auto it = files.find(rel); it != files.end()) {
        return platform::FileInfo{static_cast<std::int64_t>(it->second.size()),
                                  platform::FileInfo::TypeRegular};
      }
      if (dirs.count(rel)) return platform::FileInfo{0, platform::FileInfo::TypeDir};
      return errs::fail(errs::pathError("stat", "/game/" + rel, errs::ErrNotExist));
    };
    return o;
  }
  int totalReads() {
    int n = 0;
    for (auto& [_, c] : reads) n += c;
    return n;
  }
};

TEST(Resolver, FindsTheSpellingOnDisk) {
  FakeHost host;
  host.add("Data", {}, true);
  host.add("Data/MAPS", {}, true);
  host.add("Data/MAPS/X.zmp", "map");
  Resolver r("/game", host.ops());

  struct Case {
    std::string name, rel;
    bool dir;
  };
  const Case cases[] = {
      {"data/maps/x.zmp", "Data/MAPS/X.zmp", false},
      {"DATA\\maps\\X.ZMP", "Data/MAPS/X.zmp", false},
      {"Data/maps", "Data/MAPS", true},
      {"data", "Data", true},
  };
  for (const Case& c : cases) {
    auto e = r.Resolve(c.name);
    ASSERT_TRUE(e) << c.name << ": " << e.error().message();
    EXPECT_EQ(e->Rel, c.rel) << c.name;
    EXPECT_EQ(e->Dir, c.dir) << c.name;
  }
  // Every folder on the way was listed once, then answered from the cache.
  EXPECT_EQ(host.reads["."], 1);
  EXPECT_EQ(host.reads["Data"], 1);
  EXPECT_EQ(host.reads["Data/MAPS"], 1);

  auto bytes = r.ReadFile("data\\maps\\x.zmp");
  ASSERT_TRUE(bytes) << bytes.error().message();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "map");
  auto info = r.Stat("DATA/MAPS");
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isDir());
  EXPECT_EQ(r.Path("data/maps/x.zmp").value(), "/game/Data/MAPS/X.zmp");
}

TEST(Resolver, ExactMatchWinsAndCaseTwinsAreRefused) {
  FakeHost host;
  host.add("Foo.res", "mixed");
  host.add("FOO.RES", "upper");
  host.add("Sub", {}, true);
  host.add("Sub/Main.res");
  host.add("Sub/MAIN.RES");
  Resolver r("/game", host.ops());

  EXPECT_EQ(r.Resolve("Foo.res").value().Rel, "Foo.res");
  EXPECT_EQ(r.Resolve("FOO.RES").value().Rel, "FOO.RES");

  auto amb = r.Resolve("foo.res");
  ASSERT_FALSE(amb);
  EXPECT_EQ(amb.error().message(),
            "/game: \"foo.res\" matches \"FOO.RES\" and \"Foo.res\", which differ only by case");
  EXPECT_TRUE(errs::is(amb.error(), ErrAmbiguous));
  EXPECT_FALSE(errs::is(amb.error(), errs::ErrNotExist));
  EXPECT_FALSE(errs::is(amb.error(), errs::ErrInvalid));
  const AmbiguousError* a = amb.error().as<AmbiguousError>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Dir, "/game");
  EXPECT_EQ(a->Name, "foo.res");
  EXPECT_EQ(a->Names, (std::vector<std::string>{"FOO.RES", "Foo.res"}));

  // Deeper down, the folder in the message is the host path of the folder searched; every
  // operation built on Name passes the conflict on.
  const std::string want =
      "/game/Sub: \"main.res\" matches \"MAIN.RES\" and \"Main.res\", which differ only by case";
  EXPECT_EQ(r.Resolve("sub/main.res").error().message(), want);
  EXPECT_EQ(r.Name("sub/main.res").error().message(), want);
  EXPECT_EQ(r.Path("sub/main.res").error().message(), want);
  EXPECT_EQ(r.Open("sub/main.res").error().message(), want);
  EXPECT_EQ(r.Stat("sub/main.res").error().message(), want);
  EXPECT_EQ(r.ReadFile("sub/main.res").error().message(), want);
}

TEST(Resolver, QuotesNamesWithEscapes) {
  FakeHost host;
  host.add("a\"b");
  host.add("A\"B");
  Resolver r("", host.ops());
  // With an empty root the root folder's host path is ".".
  EXPECT_EQ(r.Resolve("a\"B").error().message(),
            ".: \"a\\\"B\" matches \"A\\\"B\" and \"a\\\"b\", which differ only by case");
}

TEST(Resolver, InvalidNamesFailBeforeAnyHostAccess) {
  FakeHost host;
  host.add("a", {}, true);
  host.add("a/b");
  Resolver r("/game", host.ops());
  for (std::string name :
       {"", "/a", "a/", "a//b", "a\\\\b", "./a", "a/./b", "a/../a/b", "..", ".", "\\a"}) {
    auto e = r.Resolve(name);
    ASSERT_FALSE(e) << name;
    EXPECT_EQ(e.error().message(), "resolve " + name + ": invalid argument");
    EXPECT_TRUE(errs::is(e.error(), errs::ErrInvalid)) << name;
    // Name, Path and the operations refuse it the same way.
    EXPECT_EQ(r.Name(name).error().message(), e.error().message());
    EXPECT_EQ(r.Path(name).error().message(), e.error().message());
  }
  EXPECT_EQ(host.totalReads(), 0);
}

TEST(Resolver, MissingNames) {
  FakeHost host;
  host.add("Data", {}, true);
  Resolver r("/game", host.ops());

  auto e = r.Resolve("data/Maps/x.zmp");
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error().message(), "open /game/Data/Maps: file does not exist");
  EXPECT_TRUE(errs::is(e.error(), errs::ErrNotExist));

  // Name hands a missing name back with "/" separators; the host then words the failure.
  EXPECT_EQ(r.Name("data\\Maps\\x.zmp").value(), "data/Maps/x.zmp");
  EXPECT_EQ(r.Path("data\\Maps\\x.zmp").value(), "/game/data/Maps/x.zmp");
  auto open = r.Open("data\\Maps\\x.zmp");
  ASSERT_FALSE(open);
  EXPECT_EQ(open.error().message(), "open /game/data/Maps/x.zmp: file does not exist");

  // A folder that cannot be listed is treated by Name like a missing name.
  host.add("Data/file.txt", "x");
  EXPECT_FALSE(r.Resolve("data/file.txt/inner"));
  EXPECT_EQ(r.Name("data/file.txt/inner").value(), "data/file.txt/inner");
}

// A folder listing that fails with an invalid argument reaches the caller of Name, whatever
// the operation that failed; other listing failures read as a missing name.
TEST(Resolver, FolderReadFailuresThroughName) {
  struct Case {
    const char* name;
    Error failure;
    bool passed_on;
  };
  const Case cases[] = {
      {"invalid argument", errs::pathError("readdirent", "/game/Bad", errs::ErrInvalid), true},
      {"invalid argument, open", errs::pathError("open", "/game/Bad", errs::ErrInvalid), true},
      {"permission", errs::pathError("open", "/game/Bad", errs::ErrPermission), false},
      {"not a path failure", Error(errs::ErrInvalid), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.add("Bad", {}, true);
    host.read_failures.emplace("Bad", c.failure);
    Resolver r("/game", host.ops());
    auto name = r.Name("bad\\x.txt");
    auto path = r.Path("bad\\x.txt");
    if (c.passed_on) {
      ASSERT_FALSE(name);
      EXPECT_EQ(name.error().message(), c.failure.message());
      EXPECT_TRUE(errs::is(name.error(), errs::ErrInvalid));
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().message(), c.failure.message());
      EXPECT_EQ(r.Open("bad/x.txt").error().message(), c.failure.message());
    } else {
      EXPECT_EQ(name.value(), "bad/x.txt");
      EXPECT_EQ(path.value(), "/game/bad/x.txt");
    }
  }
}

TEST(Resolver, MissRereadsTheFolderOnce) {
  FakeHost host;
  host.add("A.txt", "a");
  Resolver r("/game", host.ops());
  ASSERT_TRUE(r.Resolve("a.txt"));
  EXPECT_EQ(host.reads["."], 1);

  host.add("New.txt", "n");  // appears after the folder was cached
  auto e = r.Resolve("new.TXT");
  ASSERT_TRUE(e) << e.error().message();
  EXPECT_EQ(e->Rel, "New.txt");
  EXPECT_EQ(host.reads["."], 2);

  EXPECT_FALSE(r.Resolve("gone.txt"));  // one re-read, then not found
  EXPECT_EQ(host.reads["."], 3);

  // A file removed after listing still resolves; the host operation then fails.
  host.files.erase("A.txt");
  EXPECT_EQ(r.Resolve("a.txt").value().Rel, "A.txt");
  EXPECT_TRUE(errs::is(r.ReadFile("a.txt").error(), errs::ErrNotExist));
}

TEST(Resolver, FailedRereadDropsTheCachedListing) {
  FakeHost host;
  host.add("Sub", {}, true);
  host.add("Sub/a.txt");
  Resolver r("/game", host.ops());
  ASSERT_TRUE(r.Resolve("sub/a.txt"));
  host.dirs.erase("Sub");
  EXPECT_FALSE(r.Resolve("sub/b.txt"));  // the re-read fails
  const int before = host.reads["Sub"];
  EXPECT_FALSE(r.Resolve("sub/a.txt"));  // nothing cached: listed again, and fails
  EXPECT_EQ(host.reads["Sub"], before + 1);
}

TEST(Resolver, SharedBetweenThreads) {
  FakeHost host;
  host.add("D", {}, true);
  for (int i = 0; i < 50; ++i) host.add("D/F" + std::to_string(i) + ".bin", std::to_string(i));
  Resolver r("/game", host.ops());
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        int k = (i + t * 13) % 50;
        auto b = r.ReadFile("d/f" + std::to_string(k) + ".BIN");
        if (!b || std::string(b->begin(), b->end()) != std::to_string(k)) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(host.reads["D"], 1);
}

TEST(HostJoin, JoinsAndCleans) {
  struct Case {
    std::string root, name, want;
  };
  const Case cases[] = {
      {"/game", ".", "/game"},
      {"", ".", "."},
      {"", "a\\b", "a/b"},
      {"", "a/../b", "b"},
      {"game/", "Data\\x", "game/Data/x"},
      {"/game/", "a//b/./c", "/game/a/b/c"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostJoin(c.root, c.name), c.want) << c.root << " " << c.name;
}

TEST(Resolver, RealHost) {
  testkit::TempDir dir;
  dir.write("Data/Maps/One.ZMP", "one");
  dir.write("Main.res", "a");
  dir.write("MAIN.RES", "b");
  ASSERT_EQ(::mkfifo((dir / "Data/pipe").c_str(), 0600), 0);
  Resolver r = New(dir.path());
  EXPECT_EQ(r.Root(), dir.path());

  auto e = r.Resolve("data\\maps\\one.zmp");
  ASSERT_TRUE(e) << e.error().message();
  EXPECT_EQ(e->Rel, "Data/Maps/One.ZMP");
  EXPECT_TRUE(r.Resolve("DATA/maps").value().Dir);
  auto bytes = r.ReadFile("data/maps/one.zmp");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "one");
  auto info = r.Stat("data/maps/one.zmp");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 3);
  EXPECT_TRUE(info->isRegular());
  EXPECT_FALSE(r.Stat("data/pipe").value().isRegular());
  // A pipe with no writer opens without waiting, and a whole-file read refuses it.
  EXPECT_EQ(r.Open("data/pipe").value()->stat().value().isRegular(), false);
  auto pipe = r.ReadFile("data/pipe");
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().message(), "read " + dir.path() + "/Data/pipe: not a file");
  EXPECT_TRUE(errs::is(pipe.error(), platform::ErrNotFile));

  EXPECT_EQ(r.Resolve("main.res").error().message(),
            dir.path() +
                ": \"main.res\" matches \"MAIN.RES\" and \"Main.res\", which differ only by case");
  auto missing = r.ReadFile("data\\nothing.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "open " + dir.path() + "/data/nothing.bin: no such file or directory");
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  auto folder = r.ReadFile("data");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "read " + dir.path() + "/Data: not a file");
  EXPECT_TRUE(errs::is(folder.error(), platform::ErrNotFile));
}

}  // namespace
}  // namespace vellmark::installpath
