#include "pathdialog/pathdialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <thread>

#include "testkit/tempdir.h"

namespace vellmark::pathdialog {
namespace {

TEST(Validate, RefusesEachFaultWithItsMessage) {
  const std::string filter_msg = "path dialog filter requires a name and extensions";
  const std::string text_msg = "path dialog text is not valid UTF-8 or contains NUL";
  struct Case {
    Request req;
    std::string want;  // empty: accepted
  } cases[] = {
      {Request{KindOpen, "Open", {{"Maps", {"zmp", "zmpx"}}}, "", ""}, ""},
      {Request{KindSave, "", {{"All", {"*"}}}, "", ""}, ""},
      {Request{3, "", {}, "", ""}, "unknown path dialog kind 3"},
      {Request{KindOpen, std::string("a\0b", 3), {}, "", ""}, text_msg},
      {Request{KindOpen, "", {}, "\xff", ""}, text_msg},
      {Request{KindOpen, "", {}, "", std::string("\0", 1)}, text_msg},
      {Request{KindOpen, "", {{"", {"zmp"}}}, "", ""}, filter_msg},
      {Request{KindOpen, "", {{"Maps", {}}}, "", ""}, filter_msg},
      {Request{KindOpen, "", {{"\xc3", {"zmp"}}}, "", ""}, filter_msg},
      {Request{KindOpen, "", {{"Maps", {"zmp", "*"}}}, "", ""},
       "invalid path dialog extension \"*\""},
      {Request{KindOpen, "", {{"Maps", {".zmp"}}}, "", ""},
       "invalid path dialog extension \".zmp\""},
      {Request{KindOpen, "", {{"Maps", {"zmp."}}}, "", ""},
       "invalid path dialog extension \"zmp.\""},
      {Request{KindOpen, "", {{"Maps", {""}}}, "", ""}, "invalid path dialog extension \"\""},
      {Request{KindOpen, "", {{"Maps", {"a;b"}}}, "", ""}, "invalid path dialog extension \"a;b\""},
      {Request{KindOpen, "", {{"Maps", {"a/b"}}}, "", ""}, "invalid path dialog extension \"a/b\""},
      // The kind is checked before the texts.
      {Request{9, "\xff", {}, "", ""}, "unknown path dialog kind 9"},
  };
  for (const Case& c : cases) {
    auto st = Validate(c.req);
    if (c.want.empty()) {
      EXPECT_TRUE(st) << st.error().message();
    } else {
      ASSERT_FALSE(st) << c.want;
      EXPECT_EQ(st.error().message(), c.want);
    }
  }
}

TEST(NearestFolder, ClimbsToAnExistingFolder) {
  testkit::TempDir dir;
  dir.mkdir("maps");
  dir.write("maps/file.zmp", "x");
  EXPECT_EQ(NearestFolder(dir / "maps/gone/deeper"), dir / "maps");
  EXPECT_EQ(NearestFolder(dir / "maps/file.zmp"), dir / "maps");
  EXPECT_EQ(NearestFolder(dir / "maps"), dir / "maps");
  EXPECT_EQ(NearestFolder("no-such-relative/folder"), "");
  EXPECT_EQ(NearestFolder(""), "");
}

// Replaces $PATH for one test, so that Show finds the fake dialog program.
class FakeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("PATH");
    old_path_ = old == nullptr ? "" : old;
    // The fake comes first; the shell's own tools stay reachable after it.
    ::setenv("PATH", (dir_.mkdir("bin") + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  void install(std::string_view body) {
    std::string path = dir_.write("bin/zenity", "#!/bin/sh\n" + std::string(body));
    ::chmod(path.c_str(), 0755);
  }
  std::string read(std::string_view rel) {
    auto b = testkit::readFile(dir_ / rel);
    return std::string(b.begin(), b.end());
  }

  testkit::TempDir dir_;
  std::string old_path_;
};

TEST_F(FakeDialog, ShowsTheRequestAndAnswersThePath) {
  install("printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../args\"; echo /chosen/map.zmp\n");
  dir_.mkdir("start");
  Request req{
      KindSave, "Save", {{"Maps", {"zmp"}}, {"All", {"*"}}}, dir_ / "start/missing", "a.zmp"};
  auto r = Show(req);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->Path, "/chosen/map.zmp");
  EXPECT_FALSE(r->Cancelled);
  EXPECT_EQ(read("args"),
            "--file-selection\n--save\n--confirm-overwrite\n--title=Save\n"
            "--filename=" +
                (dir_ / "start") + "/a.zmp\n--file-filter=Maps | *.zmp\n--file-filter=All | *\n");
}

TEST_F(FakeDialog, FolderKindIgnoresFilters) {
  install("printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../args\"; echo /x\n");
  auto r = Show(Request{KindFolder, "", {{"Maps", {"zmp"}}}, "", ""});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(read("args"), "--file-selection\n--directory\n");
}

TEST_F(FakeDialog, CancelIsAResultAndAnEmptyAnswerAFailure) {
  install("exit 1\n");
  auto cancelled = Show(Request{});
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->Cancelled);
  EXPECT_EQ(cancelled->Path, "");

  install("echo\n");
  auto empty = Show(Request{});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "system path dialog returned an empty path");
}

TEST_F(FakeDialog, InvalidRequestNeverStartsTheProgram) {
  install("touch \"$(dirname \"$0\")/../ran\"; echo /x\n");
  auto r = Show(Request{KindOpen, "", {{"Maps", {"*.zmp"}}}, "", ""});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "invalid path dialog extension \"*.zmp\"");
  struct stat st {};
  EXPECT_NE(::stat((dir_ / "ran").c_str(), &st), 0);
}

TEST_F(FakeDialog, WithoutADialogProgramTheAnswerIsWorded) {
  ::setenv("PATH", (dir_ / "bin").c_str(), 1);
  auto r = Show(Request{});
  ASSERT_FALSE(r);
  EXPECT_TRUE(errs::is(r.error(), ErrUnavailable));
  EXPECT_EQ(r.error().message(),
            "system path dialog unavailable: no dialog program (zenity or kdialog) is installed");
}

TEST_F(FakeDialog, OneDialogAtATime) {
  // Each dialog logs its opening and closing; overlapping dialogs would interleave the lines.
  install(
      "log=\"$(dirname \"$0\")/../log\"; echo open >> \"$log\"; sleep 0.2; "
      "echo close >> \"$log\"; echo /x\n");
  std::thread other([] { (void)Show(Request{}); });
  auto mine = Show(Request{});
  other.join();
  ASSERT_TRUE(mine) << mine.error().message();
  EXPECT_EQ(read("log"), "open\nclose\nopen\nclose\n");
}

}  // namespace
}  // namespace vellmark::pathdialog
