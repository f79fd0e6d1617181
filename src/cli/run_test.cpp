#include "cli/run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "buildinfo/buildinfo.h"
#include "cli/options.h"
#include "cli/sequence_test.h"
#include "testkit/install_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::cli {
namespace {

using Texts = std::vector<std::string>;

using testfixture::kVersion;
using testfixture::Outcome;

// Runs the sequence from a working folder, restoring the old one afterwards.
class InFolder {
 public:
  explicit InFolder(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

struct Runner {
  testkit::TempDir dir;
  std::map<std::string, std::string> env;
  std::string exe;  // empty: unknown
  std::string cwd;
  Services services = defaultServices();

  Runner() {
    cwd = dir.mkdir("cwd");
    exe = dir.mkdir("bin") + "/vellmark";
  }

  Outcome operator()(const Texts& args) {
    InFolder in(cwd);
    std::ostringstream out, err;
    Env reader = [this](std::string_view name) {
      auto it = env.find(std::string(name));
      return it == env.end() ? std::string() : it->second;
    };
    Outcome o;
    o.code = runWithProfilePaths(kVersion, args, reader, out, err, exe, dir / "config", services);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
};

std::string usageFailure(std::string_view message) {
  return "vellmark: " + std::string(message) + "\n" + usageText() + "\n";
}

TEST(Run, UsageErrorsPrintTheMessageAndTheUsage) {
  struct Case {
    Texts args;
    std::string message;
  } cases[] = {
      {{"-volume", "101"}, "-volume must be between 0 and 100"},
      {{"-mission", "3", "-picker"}, "-picker and -mission are mutually exclusive"},
      {{"-hero", "male-fighter"}, "-hero needs -mission"},
      {{"-base", "kes3"},
       "unknown -base \"kes3\"; one of: kes1-demo, kes1-en, kes1-ru, kes2-en, kes2-ru"},
      {{"-skill", "sword"},
       "unknown -skill \"sword\"; train the party's hero in this skill instead of the shipped "
       "default (one of: blade, axe, bludgen, pike, shooting)"},
      {{"-window", "--editor"}, "--editor must come first: the map editor's arguments follow it"},
      {{"-h"}, "flag: help requested"},
      {{"-version", "-volume", "101"}, "-volume must be between 0 and 100"},
  };
  for (const Case& c : cases) {
    Runner run;
    Outcome o = run(c.args);
    EXPECT_EQ(o.code, 2) << c.args[0];
    EXPECT_EQ(o.err, usageFailure(c.message));
    EXPECT_EQ(o.out, "");
  }
}

TEST(Run, VersionPrintsOnlyTheVersionLine) {
  Runner run;
  Outcome o = run({"-window", "-assets", "/nowhere", "-version", "-mission", "4"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, (buildinfo::Program{"vellmark", kVersion}.Line() + "\n"));
  EXPECT_EQ(o.out, "vellmark 0.163.0 " + buildinfo::Revision() + "\n");
  EXPECT_EQ(o.err, "");
}

TEST(Run, EditorNeverReachesTheVersionStep) {
  Runner run;
  Texts seen;
  std::string seen_version;
  run.services.editor = [&](const std::string& v, const Texts& args, std::ostream& out,
                            std::ostream&) {
    seen_version = v;
    seen = args;
    out << "editor ran\n";
    return 7;
  };
  Outcome o = run({"--editor", "-version", "-list"});
  EXPECT_EQ(o.code, 7);
  EXPECT_EQ(o.out, "editor ran\n");
  EXPECT_EQ(seen, (Texts{"-version", "-list"}));
  EXPECT_EQ(seen_version, kVersion);

  Runner real;
  Outcome r = real({"--editor", "-version"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vellmark: the map editor is not available yet\n");
}

TEST(Run, NoAssetRoot) {
  for (const char* env : {"", " \t "}) {
    Runner run;
    if (*env != '\0') run.env["VELLMARK_ASSETS"] = env;
    Outcome o = run({});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err,
              "vellmark: no asset root configured; pass -assets or set VELLMARK_ASSETS, or run "
              "this binary from inside the game folder\n" +
                  usageText() + "\n");
    EXPECT_EQ(o.out, "");
  }
}

TEST(Run, AssetsWithoutAnInstallFailsDetectionOnlyWithBase) {
  Runner run;
  std::string empty = run.dir.mkdir("empty");
  Outcome o = run({"-assets", empty, "-base", "kes1-en"});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err, "vellmark: " + empty +
                       " is not a game base: missing main.res, graphics.res, scenario.res, "
                       "world.res, movies.res\n");

  // Without -base the folder is taken as it is and the run goes on to the front end.
  Outcome on = run({"-assets", empty});
  EXPECT_EQ(on.code, 1);
  EXPECT_EQ(on.err,
            "vellmark: profile unavailable: the player profile is not available yet\n"
            "vellmark: the front end is not available yet\n");
}

TEST(Run, WrongEditionIsAMismatch) {
  Runner run;
  std::string ru = testkit::InstallBuilder().languageDigit('1').writeTo(run.dir, "ru");
  Outcome o = run({"-assets", ru, "-base", "kes1-en"});
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.err,
            "vellmark: base kes1-en was requested but the root is kes1-ru (Thornvale, Russian; "
            "unrecognised build, matched by language)\n");

  Outcome same = run({"-assets", ru, "-base", "kes1-ru", "-check"});
  EXPECT_EQ(same.code, 1);
  EXPECT_EQ(same.err, "vellmark: the front end is not available yet\n");
}

TEST(Run, InstallFoundFromTheWorkingFolder) {
  Runner run;
  testkit::InstallBuilder().writeTo(run.cwd);
  Outcome o = run({"-check"});
  EXPECT_EQ(o.code, 1);
  std::string wd = std::filesystem::canonical(run.cwd).string();
  EXPECT_EQ(o.err, "vellmark: no -assets and no VELLMARK_ASSETS; using the install found at " + wd +
                       "\nvellmark: the front end is not available yet\n");
}

TEST(Run, InstallFoundBesideTheExecutable) {
  Runner run;
  testkit::InstallBuilder().writeTo(run.dir / "bin");
  Outcome o = run({"-check", "-base", "kes1-en"});
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(
      o.err.starts_with("vellmark: no -assets and no VELLMARK_ASSETS; using the install "
                        "found at " +
                        run.dir / "bin" + "\n"))
      << o.err;
}

TEST(Run, AssetsFlagBeatsTheEnvironmentWhichBeatsTheSearch) {
  Runner run;
  std::string good = testkit::InstallBuilder().writeTo(run.dir, "good");
  std::string empty = run.dir.mkdir("empty");
  testkit::InstallBuilder().writeTo(run.cwd);

  run.env["VELLMARK_ASSETS"] = empty;
  Outcome flag = run({"-assets", good, "-base", "kes1-en", "-check"});
  EXPECT_EQ(flag.err, "vellmark: the front end is not available yet\n");

  run.env["VELLMARK_ASSETS"] = "  " + empty + "  ";
  Outcome env = run({"-base", "kes1-en", "-check"});
  EXPECT_EQ(env.code, 2);
  EXPECT_EQ(env.err, "vellmark: " + empty +
                         " is not a game base: missing main.res, graphics.res, scenario.res, "
                         "world.res, movies.res\n");
}

TEST(Run, ModsFolderComesFromStarterIni) {
  for (const char* eol : {"\r\n", "\n"}) {
    Runner run;
    std::string folder;
    Texts names;
    run.services.resolveMods = [&](const std::string& f,
                                   const Texts& n) -> Result<std::vector<mod::Entry>> {
      folder = f;
      names = n;
      return errs::fail("stop here");
    };
    run.dir.write("bin/starter.ini",
                  std::string("[mods]") + eol + "dir = /srv/mods" + eol + "enabled = x" + eol);
    Outcome o = run({"-mods", "a, b"});
    EXPECT_EQ(o.code, 2);
    EXPECT_EQ(o.err, "vellmark: stop here\n");
    EXPECT_EQ(folder, "/srv/mods");
    EXPECT_EQ(names, (Texts{"a", "b"}));

    run({"-mods", "a", "-mods-dir", "/given"});
    EXPECT_EQ(folder, "/given");
  }

  Runner bare;
  std::string folder;
  bare.services.resolveMods = [&](const std::string& f,
                                  const Texts&) -> Result<std::vector<mod::Entry>> {
    folder = f;
    return std::vector<mod::Entry>{};
  };
  bare({"-mods", "a"});
  EXPECT_EQ(folder, bare.dir / "bin/mods");

  bare.exe = "";
  Outcome unknown = bare({"-mods", "a"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.err, "vellmark: no -mods-dir and the executable's folder is unknown\n");
}

TEST(Run, PackModReportsThePackedFile) {
  Runner run;
  Texts seen;
  bool replace = false;
  std::size_t grants = 99;
  run.services.packMod = [&](const std::string& folder, const std::string& out, bool repl,
                             const Texts& g) -> Result<std::string> {
    seen = {folder, out};
    replace = repl;
    grants = g.size();
    return out + "/mod-core.res";
  };
  Outcome o = run({"-pack-mod", "mods/core", "-pack-out", "/out", "-pack-replace"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "vellmark: packed mods/core into /out/mod-core.res\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(seen, (Texts{"mods/core", "/out"}));
  EXPECT_TRUE(replace);
  EXPECT_EQ(grants, 0u);

  run({"-pack-mod", "m", "-pack-out", "o"});
  EXPECT_FALSE(replace);
}

TEST(Run, SubsystemsNotBuiltYetSayWhat) {
  struct Case {
    Texts args;
    int code;
    std::string err;
  } cases[] = {
      {{"-pack-mod", "m", "-pack-out", "o"},
       1,
       "vellmark: -pack-mod: packing mods is not available yet\n"},
      {{"--headless", "s.json"},
       2,
       "vellmark: headless scenario: open s.json: no such file or directory\n"},
      {{"-mods", "a"}, 2, "vellmark: mods are not available yet\n"},
  };
  for (const Case& c : cases) {
    Runner run;
    Outcome o = run(c.args);
    EXPECT_EQ(o.code, c.code) << c.args[0];
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
  }
}

}  // namespace
}  // namespace vellmark::cli
