#include "launch/starter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testkit/tempdir.h"

namespace vellmark::launch {
namespace {

using Texts = std::vector<std::string>;

// The same starter.ini, as the starter writes it on either kind of host.
std::string starterText(std::string_view eol) {
  std::string lines[] = {
      "\xEF\xBB\xBF; written by the starter",
      "[starter]",
      "last-base = ru",
      "[bases]",
      "Main = /games/kes1-en",
      "ru = /games/kes1-ru",
      "main = /games/ignored",
      "blank =",
      "[mods]",
      "dir = /srv/mods",
      "enabled = one, ,two,",
  };
  std::string out;
  for (const std::string& l : lines) out += l + std::string(eol);
  return out;
}

TEST(Starter, ReadsModsFolderEnabledModsAndInstalls) {
  for (std::string_view eol : {"\r\n", "\n"}) {
    testkit::TempDir dir;
    dir.write("starter.ini", starterText(eol));
    EXPECT_EQ(StarterEnabled(dir.path()), (Texts{"one", "two"}));
    EXPECT_EQ(StarterModsDir(dir.path()), "/srv/mods");
    EXPECT_EQ(ProgramModsFolder("", dir.path()), "/srv/mods");
    EXPECT_EQ(ProgramModsFolder(" /given ", dir.path()), "/given");
    StarterInstalls s = StarterBases(dir.path());
    EXPECT_EQ(s.last, "ru");
    EXPECT_EQ(s.bases,
              (std::vector<NamedBase>{{"Main", "/games/kes1-en"}, {"ru", "/games/kes1-ru"}}));
    std::string path;
    ASSERT_TRUE(StarterBase(dir.path(), &path));
    EXPECT_EQ(path, "/games/kes1-ru");
  }
}

TEST(Starter, MissingFileReadsAsEmpty) {
  testkit::TempDir dir;
  EXPECT_TRUE(StarterEnabled(dir.path()).empty());
  EXPECT_EQ(StarterModsDir(dir.path()), "");
  EXPECT_EQ(ProgramModsFolder(" ", dir.path()), dir / "mods");
  EXPECT_EQ(ModsFolder("rel/mods", dir.path()), "rel/mods");  // as written, not joined
  std::string path = "unchanged";
  EXPECT_FALSE(StarterBase(dir.path(), &path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(StarterINI("/opt/v"), "/opt/v/starter.ini");
}

// A starter.ini that is not a regular file reads as empty at once: a named pipe with no writer
// must not hold start-up, and a folder or an oversized file is not the starter's.
TEST(Starter, WhatIsNotASmallRegularFileReadsAsEmpty) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      {"named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }},
      {"oversized file",
       [](const std::string& p) {
         std::ofstream out(p, std::ios::binary);
         out << "[mods]\nenabled = big\n";
         out << std::string((4 << 20) + 1, ';');
       }},
  };
  for (const Case& c : cases) {
    testkit::TempDir dir;
    c.make(StarterINI(dir.path()));
    EXPECT_TRUE(StarterEnabled(dir.path()).empty()) << c.name;
    std::string path = "unchanged";
    EXPECT_FALSE(StarterBase(dir.path(), &path)) << c.name;
  }
}

TEST(Starter, SelectionFallsBackToTheFirstInstall) {
  std::vector<NamedBase> bases = {{"a", "/a"}, {"b", "/b"}, {"Main", "/m"}};
  std::string path;
  // Keys match without regard to case, as sections and keys do everywhere in the file.
  struct Case {
    const char* key;
    const char* want_key;
    const char* want_path;
  } cases[] = {{"b", "b", "/b"}, {"zzz", "a", "/a"},     {"", "a", "/a"},
               {"B", "B", "/b"}, {"main", "main", "/m"}, {"MAIN", "MAIN", "/m"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectedKey(bases, c.key), c.want_key) << c.key;
    ASSERT_TRUE(SelectedBase(bases, c.key, &path));
    EXPECT_EQ(path, c.want_path) << c.key;
  }
  // The first install listed is not preferred over a later one that matches in another case.
  ASSERT_TRUE(SelectedBase({{"Other", "/o"}, {"Main", "/m"}}, "main", &path));
  EXPECT_EQ(path, "/m");
  EXPECT_EQ(SelectedKey({}, "x"), "x");
  EXPECT_FALSE(SelectedBase({}, "x", &path));

  ini::Parsed none = ini::Parse("[starter]\nlast-base = a\n");
  StarterInstalls s = ReadBases(none.file);
  EXPECT_TRUE(s.bases.empty());
  EXPECT_FALSE(SelectedBase(s.bases, s.last, &path));
}

TEST(Starter, OnlyTheFirstModsSectionCounts) {
  ini::Parsed p = ini::Parse("[mods]\ndir = /first\n[mods]\nenabled = x\n");
  EXPECT_TRUE(EnabledMods(p.file).empty());
}

}  // namespace
}  // namespace vellmark::launch
