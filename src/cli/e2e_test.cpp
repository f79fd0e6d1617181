// A few runs of the built program itself, as a user starts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "buildinfo/buildinfo.h"
#include "cli/options.h"
#include "lexpath/lexpath.h"
#include "platform/process.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::cli {
namespace {

// The program sits at the top of the build tree, three levels above this test.
std::string programPath() {
  std::string exe = platform::ExecutablePath();
  return lexpath::join({lexpath::dir(lexpath::dir(lexpath::dir(exe))), "vellmark"});
}

// Runs the program from a folder, with VELLMARK_ASSETS removed from its environment.
platform::Output launch(const std::string& dir, std::vector<std::string> args) {
  std::string prog = programPath();
  EXPECT_TRUE(std::filesystem::exists(prog)) << prog << ": build the vellmark target first";
  args.insert(args.begin(), {"-u", "VELLMARK_ASSETS", prog});
  auto out = platform::Run(platform::Command{"/usr/bin/env", args, dir, false});
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? *out : platform::Output{-1, "", ""};
}

TEST(Program, UsageErrorAndVersion) {
  testkit::TempDir dir;
  platform::Output bad = launch(dir.path(), {"-volume", "101"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "vellmark: -volume must be between 0 and 100\n" + usageText() + "\n");

  platform::Output v = launch(dir.path(), {"-window", "-version", "-mission", "3"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "vellmark 0.163.0 " + buildinfo::Revision() + "\n");
  EXPECT_EQ(v.err, "");
}

TEST(Program, FindsTheInstallItRunsIn) {
  testkit::TempDir dir;
  platform::Output none = launch(dir.path(), {"-check"});
  EXPECT_EQ(none.status, 2);
  EXPECT_TRUE(none.err.starts_with("vellmark: no asset root configured;")) << none.err;

  std::string root = testkit::InstallBuilder().writeTo(dir, "game");
  platform::Output in = launch(root, {"-check"});
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.err, "vellmark: no -assets and no VELLMARK_ASSETS; using the install found at " +
                        std::filesystem::canonical(root).string() +
                        "\nvellmark: the front end is not available yet\n");

  std::string ru = testkit::InstallBuilder().languageDigit('1').writeTo(dir, "ru");
  platform::Output wrong = launch(dir.path(), {"-assets", ru, "-base", "kes1-en"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err,
            "vellmark: base kes1-en was requested but the root is kes1-ru (Thornvale, Russian; "
            "unrecognised build, matched by language)\n");
}

}  // namespace
}  // namespace vellmark::cli
