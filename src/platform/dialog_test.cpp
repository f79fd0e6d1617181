#include "platform/dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/tempdir.h"

namespace vellmark::platform {
namespace {

using Args = std::vector<std::string>;

std::string fake(const testkit::TempDir& dir, std::string_view name, std::string_view body) {
  std::string path = dir.write(name, "#!/bin/sh\n" + std::string(body));
  ::chmod(path.c_str(), 0755);
  return path;
}

DialogRequest saveRequest() {
  return DialogRequest{DialogKind::Save,
                       "Save map",
                       {{"Maps", {"*.zmp", "*.zmpx"}}, {"All", {"*"}}},
                       "/home/u/maps",
                       "new.zmp"};
}

TEST(DialogArgs, ZenityTakesEveryValueInOneArgument) {
  struct Case {
    DialogRequest req;
    Args want;
  } cases[] = {
      {saveRequest(),
       {"--file-selection", "--save", "--confirm-overwrite", "--title=Save map",
        "--filename=/home/u/maps/new.zmp", "--file-filter=Maps | *.zmp *.zmpx",
        "--file-filter=All | *"}},
      {DialogRequest{DialogKind::Open, "", {{"Maps", {"*.zmp"}}}, "", ""},
       {"--file-selection", "--file-filter=Maps | *.zmp"}},
      {DialogRequest{DialogKind::Folder, "-x", {{"Maps", {"*.zmp"}}}, "/d/", ""},
       {"--file-selection", "--directory", "--title=-x", "--filename=/d/"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogArgs(DialogFlavour::Zenity, c.req), c.want);
}

TEST(DialogArgs, KDialogKeepsPathsFromPassingForOptions) {
  EXPECT_EQ(DialogArgs(DialogFlavour::KDialog, saveRequest()),
            (Args{"--getsavefilename", "/home/u/maps/new.zmp", "Maps (*.zmp *.zmpx)\nAll (*)",
                  "--title", "Save map"}));
  EXPECT_EQ(DialogArgs(DialogFlavour::KDialog, DialogRequest{DialogKind::Open, "", {}, "", "-rf"}),
            (Args{"--getopenfilename", "./-rf"}));
  EXPECT_EQ(DialogArgs(DialogFlavour::KDialog,
                       DialogRequest{DialogKind::Folder, "", {{"M", {"*.a"}}}, "", ""}),
            (Args{"--getexistingdirectory", "."}));
}

TEST(FindDialogProgram, PrefersZenityAndFailsInWords) {
  testkit::TempDir dir;
  dir.mkdir("k");
  dir.mkdir("both");
  std::string kd = fake(dir, "k/kdialog", "exit 0\n");
  fake(dir, "both/kdialog", "exit 0\n");
  std::string z = fake(dir, "both/zenity", "exit 0\n");

  auto only_k = FindDialogProgram(dir / "k");
  ASSERT_TRUE(only_k);
  EXPECT_EQ(only_k->flavour, DialogFlavour::KDialog);
  EXPECT_EQ(only_k->path, kd);

  auto both = FindDialogProgram((dir / "k") + ":" + (dir / "both"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->flavour, DialogFlavour::Zenity);
  EXPECT_EQ(both->path, z);

  auto none = FindDialogProgram(dir.mkdir("empty"));
  ASSERT_FALSE(none);
  EXPECT_TRUE(errs::is(none.error(), ErrNoDialogProgram));
  EXPECT_EQ(none.error().message(), "no dialog program (zenity or kdialog) is installed");
}

TEST(RunDialog, ReadsThePathTheCancelAndTheFailure) {
  testkit::TempDir dir;
  std::string log = dir / "args.txt";
  DialogProgram chosen{
      DialogFlavour::Zenity,
      fake(dir, "chosen", "printf '%s\\n' \"$@\" > '" + log + "'; echo '/picked/a b.zmp'\n")};
  auto answer = RunDialog(chosen, saveRequest());
  ASSERT_TRUE(answer) << answer.error().message();
  EXPECT_FALSE(answer->cancelled);
  EXPECT_EQ(answer->path, "/picked/a b.zmp");
  auto logged = testkit::readFile(log);
  EXPECT_EQ(std::string(logged.begin(), logged.end()),
            "--file-selection\n--save\n--confirm-overwrite\n--title=Save map\n"
            "--filename=/home/u/maps/new.zmp\n--file-filter=Maps | *.zmp *.zmpx\n"
            "--file-filter=All | *\n");

  DialogProgram cancel{DialogFlavour::Zenity, fake(dir, "cancel", "exit 1\n")};
  auto c = RunDialog(cancel, saveRequest());
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->cancelled);
  EXPECT_EQ(c->path, "");

  DialogProgram broken{DialogFlavour::KDialog,
                       fake(dir, "broken", "echo 'no display' >&2; exit 255\n")};
  auto b = RunDialog(broken, saveRequest());
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), broken.path + " ended with status 255: no display");
}

}  // namespace
}  // namespace vellmark::platform
