#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/tempdir.h"

namespace vellmark::platform {
namespace {

std::string script(const testkit::TempDir& dir, std::string_view name, std::string_view body) {
  std::string path = dir.write(name, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Run, PassesArgumentsAsTheyStandAndCapturesBothStreams) {
  testkit::TempDir dir;
  std::string prog =
      script(dir, "show", "for a in \"$@\"; do echo \"[$a]\"; done; echo oops >&2; exit 3\n");
  // Nothing here is read by a shell: quotes, substitutions and blanks reach the program whole.
  Command cmd{prog, {"$(touch pwned)", "a b", "", "--x"}, dir.path(), false};
  auto out = platform::Run(cmd);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->status, 3);
  EXPECT_EQ(out->out, "[$(touch pwned)]\n[a b]\n[]\n[--x]\n");
  EXPECT_EQ(out->err, "oops\n");
  struct stat st {};
  EXPECT_NE(::stat((dir / "pwned").c_str(), &st), 0);
}

TEST(Run, UsesTheWorkingFolderAndCutsLongOutput) {
  testkit::TempDir dir;
  std::string prog = script(dir, "where", "pwd; head -c 100000 /dev/zero\n");
  auto out = platform::Run(Command{prog, {}, dir.path(), false}, 16);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(out->status, 0);
  ASSERT_EQ(out->out.size(), 16u);
  EXPECT_TRUE(dir.path().starts_with(out->out.substr(0, 5)));
}

TEST(Start, StartsAndWaits) {
  testkit::TempDir dir;
  std::string prog = script(dir, "mark", "echo done > \"$1\"; exit 7\n");
  auto p = Start(Command{prog, {dir / "mark.txt"}, "", true});
  ASSERT_TRUE(p) << p.error().message();
  auto status = Wait(*p);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, 7);
  auto bytes = testkit::readFile(dir / "mark.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "done\n");
}

TEST(Start, MissingProgramIsAPathFailure) {
  testkit::TempDir dir;
  auto p = Start(Command{dir / "absent", {}, "", false});
  ASSERT_FALSE(p);
  EXPECT_TRUE(errs::is(p.error(), errs::ErrNotExist));
  EXPECT_NE(p.error().message().find("absent"), std::string::npos);
}

TEST(LookPath, SearchesOnlyAbsoluteFoldersForExecutables) {
  testkit::TempDir dir;
  dir.mkdir("a");
  dir.mkdir("b");
  dir.write("a/tool", "not executable");
  std::string good = script(dir, "b/tool", "exit 0\n");
  std::string list = ":relative:" + (dir / "a") + ":" + (dir / "b");
  auto found = LookPath("tool", list);
  ASSERT_TRUE(found) << found.error().message();
  EXPECT_EQ(*found, good);
  EXPECT_TRUE(errs::is(LookPath("missing", list).error(), errs::ErrNotExist));
  EXPECT_FALSE(LookPath("tool", ""));
  EXPECT_EQ(LookPath(good, "").value(), good);
}

TEST(ExecutablePath, NamesThisTest) {
  std::string exe = ExecutablePath();
  EXPECT_TRUE(exe.ends_with("/platform_test")) << exe;
}

}  // namespace
}  // namespace vellmark::platform
