#include "data/classes.h"

#include <gtest/gtest.h>

#include <functional>

#include "testkit/classreg_builder.h"

namespace vellmark::data {
namespace {

using testkit::ClassReg;
using testkit::RegNode;

reg::Reg parsedClasses(const ClassReg& r) {
  auto g = reg::Parse(r.bytes());
  EXPECT_TRUE(g.has_value()) << g.error().message();
  return g.value_or(reg::Reg{});
}

template <class Load>
std::string failure(const ClassReg& r, Load load) {
  auto set = load(parsedClasses(r));
  if (set.has_value()) return "loaded";
  return set.error().message();
}

TEST(ClassRegistries, GlobalCountsAreRequired) {
  struct Case {
    const char* name;
    std::function<void(ClassReg&)> change;
    const char* want;
  };
  const Case cases[] = {
      {"no Global", [](ClassReg& r) { r.write_global = false; }, "Global: UnitCount: missing"},
      {"string count",
       [](ClassReg& r) {
         r.write_global = false;
         r.extra = {RegNode::section(
             "Global", {RegNode::str("UnitCount", "3"), RegNode::i32("FileCount", 0)})};
       },
       "Global: UnitCount: wrong kind, want int"},
      {"no FileCount",
       [](ClassReg& r) {
         r.write_global = false;
         r.extra = {RegNode::section("global", {RegNode::i32("unitcount", 0)})};
       },
       "Global: FileCount: missing"},
      {"FileCount a section",
       [](ClassReg& r) {
         r.write_global = false;
         r.extra = {RegNode::section(
             "Global", {RegNode::i32("UnitCount", 0), RegNode::section("FileCount", {})})};
       },
       "Global: FileCount: wrong kind, want int"},
  };
  for (const Case& c : cases) {
    ClassReg r = testkit::unitsReg();
    c.change(r);
    EXPECT_EQ(failure(r, LoadUnitClasses), c.want) << c.name;
  }
}

TEST(ClassRegistries, EmptyAndNegativeCountsLoadNothing) {
  for (std::int32_t n : {0, -4}) {
    ClassReg r = testkit::unitsReg();
    r.count = n;
    r.sections[0] = {RegNode::i32("ID", 1)};  // present but not counted
    auto set = LoadUnitClasses(parsedClasses(r));
    ASSERT_TRUE(set.has_value()) << set.error().message();
    EXPECT_EQ(set->Len(), 0u);
    EXPECT_TRUE(set->All().empty());
    EXPECT_EQ(set->ByID(1), nullptr);
  }
  ClassReg missing = testkit::unitsReg();
  missing.count = 3;
  missing.sections[0] = {};
  missing.sections[2] = {};
  EXPECT_EQ(failure(missing, LoadUnitClasses), "Unit1: section missing");
}

TEST(ClassRegistries, UnitDefaultsAndCaseInsensitiveNames) {
  ClassReg r = testkit::unitsReg();
  r.prefix = "unit";  // sections written in lower case are still found
  r.sections[0] = {};
  r.sections[1] = {RegNode::i32("attackdelay", 9), RegNode::str("DESCTEXT", "bat"),
                   RegNode::str("Sound", "")};
  auto set = LoadUnitClasses(parsedClasses(r));
  ASSERT_TRUE(set.has_value()) << set.error().message();
  ASSERT_EQ(set->Len(), 2u);
  const UnitClass& u = *set->All()[0];
  EXPECT_EQ(u.ID, -1);
  EXPECT_EQ(u.File, -1);
  EXPECT_EQ(u.AttackPhases, -1);
  EXPECT_EQ(u.Width, -1);
  EXPECT_EQ(u.SelectionY2, -1);
  EXPECT_EQ(u.TileSize, 1);
  EXPECT_EQ(u.IdlePhases, 0);
  EXPECT_EQ(u.InMapEditor, 0);
  EXPECT_EQ(u.Z, 0);
  EXPECT_EQ(u.Base(), "");
  const UnitClass& v = *set->All()[1];
  EXPECT_EQ(v.AttackDelay, 9);
  EXPECT_EQ(v.DescText, "bat");
  EXPECT_TRUE(v.Sound.empty());  // an empty text is an empty list

  ClassReg s = testkit::structuresReg();
  s.sections[0] = {};
  auto structures = LoadStructureClasses(parsedClasses(s));
  ASSERT_TRUE(structures.has_value()) << structures.error().message();
  const StructureClass& st = *structures->All()[0];
  EXPECT_EQ(st.ID, 0);
  EXPECT_EQ(st.TileWidth, 0);
  EXPECT_EQ(st.File, "");
  EXPECT_EQ(st.SpritePath(), "");
  EXPECT_EQ(structures->ByID(0), nullptr);  // no ID key, not in the map
}

TEST(ClassRegistries, InheritanceFollowsTheChainExceptForLists) {
  ClassReg r = testkit::unitsReg();
  r.files = {"Monsters\\Bat\\bat", "people\\knight"};
  r.sections[0] = {RegNode::i32("ID", 10), RegNode::i32("AttackDelay", 7),
                   RegNode::int_array("Sound", {4, 5}), RegNode::i32("File", 0),
                   RegNode::int_array("ShootOffset", std::vector<std::int32_t>(16, 2))};
  r.sections[1] = {RegNode::i32("ID", 11), RegNode::i32("Parent", 10),
                   RegNode::str("ShootOffset", "")};
  r.sections[2] = {RegNode::i32("Parent", 11), RegNode::i32("Width", 30)};
  auto set = LoadUnitClasses(parsedClasses(r));
  ASSERT_TRUE(set.has_value()) << set.error().message();
  const auto all = set->All();
  const UnitClass& b = *all[1];
  const UnitClass& c = *all[2];
  EXPECT_EQ(b.AttackDelay, 7);
  EXPECT_EQ(c.AttackDelay, 7);
  EXPECT_EQ(b.Sound, (std::vector<std::int32_t>{4, 5}));
  EXPECT_TRUE(c.Sound.empty());          // lists come from the direct parent's own entries only
  EXPECT_EQ(b.ShootOffset.size(), 16u);  // an empty own list takes the parent's
  EXPECT_EQ(c.Width, 30);
  EXPECT_EQ(c.File, 0);
  EXPECT_EQ(c.Base(), "units/Monsters/Bat/bat");
  // C has no ID key: it carries B's ID, yet ByID of it finds B.
  EXPECT_EQ(c.ID, 11);
  EXPECT_EQ(set->ByID(11), all[1]);
  EXPECT_EQ(set->ByID(12), nullptr);
  EXPECT_EQ(set->ByID(10)->Base(), "units/Monsters/Bat/bat");
}

TEST(ClassRegistries, ObjectsDoNotInheritTheirFile) {
  ClassReg r = testkit::objectsReg();
  r.files = {"trees\\oak"};
  r.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("File", 0), RegNode::i32("Phases", 4)};
  r.sections[1] = {RegNode::i32("ID", 2), RegNode::i32("Parent", 1)};
  auto set = LoadObjectClasses(parsedClasses(r));
  ASSERT_TRUE(set.has_value()) << set.error().message();
  EXPECT_EQ(set->ByID(1)->SpritePath(), "objects/trees/oak.256");
  const ObjectClass& child = *set->ByID(2);
  EXPECT_EQ(child.Phases, 4);
  EXPECT_EQ(child.File, -1);
  EXPECT_EQ(child.Base(), "");
  EXPECT_EQ(child.SpritePath(), "");
  EXPECT_EQ(child.IconID, 0);
  EXPECT_EQ(child.DeadObject, -1);
}

TEST(ClassRegistries, RefusalsNameTheSectionAndKey) {
  struct Case {
    const char* name;
    std::function<void(ClassReg&)> change;
    const char* want;
  };
  const Case cases[] = {
      {"parent below",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("Parent", 2)};
         r.sections[1] = {RegNode::i32("ID", 2)};
       },
       "Unit0: Parent: ID 2 is Unit1, which is not below this section"},
      {"parent is itself",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("Parent", 1)};
       },
       "Unit0: Parent: ID 1 is Unit0, which is not below this section"},
      {"unknown parent",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::i32("ID", 1)};
         r.sections[1] = {RegNode::i32("Parent", 5)};
       },
       "Unit1: Parent: no class has ID 5"},
      {"duplicate ID",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::i32("ID", 7)};
         r.sections[1] = {};
         r.sections[2] = {RegNode::i32("ID", 7)};
       },
       "Unit2: ID: 7 is already the ID of Unit0"},
      {"wrong kind", [](ClassReg& r) { r.sections[0] = {RegNode::str("Width", "30")}; },
       "Unit0: Width: wrong kind, want int"},
      {"subsection for a key", [](ClassReg& r) { r.sections[0] = {RegNode::section("Sound", {})}; },
       "Unit0: Sound: wrong kind, want array"},
      {"non-empty text for a list",
       [](ClassReg& r) { r.sections[0] = {RegNode::str("Sound", "1,2")}; },
       "Unit0: Sound: wrong kind, want array"},
      {"short ShootOffset",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::int_array("ShootOffset", std::vector<std::int32_t>(15, 1))};
       },
       "Unit0: ShootOffset: length 15, want 16"},
      {"unpaired move times",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::int_array("MoveAnimTime", {1, 2, 3, 4})};
       },
       "Unit0: MoveAnimTime: length 4, but MoveAnimFrame is length 0"},
      {"inherited list checked",
       [](ClassReg& r) {
         r.sections[0] = {RegNode::i32("ID", 3), RegNode::int_array("IdleAnimTime", {1, 2}),
                          RegNode::int_array("IdleAnimFrame", {1, 2})};
         r.sections[1] = {RegNode::i32("Parent", 3), RegNode::int_array("IdleAnimFrame", {1})};
       },
       "Unit1: IdleAnimTime: length 2, but IdleAnimFrame is length 1"},
      {"file index at the bound",
       [](ClassReg& r) {
         r.files = {"a", "b", "c"};
         r.sections[0] = {RegNode::i32("File", 3)};
       },
       "Unit0: File: index 3 is outside [0, 3)"},
      {"file index written as -1",
       [](ClassReg& r) {
         r.files = {"a"};
         r.sections[0] = {RegNode::i32("File", -1)};
       },
       "Unit0: File: index -1 is outside [0, 1)"},
      {"no Files entry",
       [](ClassReg& r) {
         r.files = {"a"};
         r.file_count = 2;
         r.sections[0] = {RegNode::i32("File", 1)};
       },
       "Unit0: File: [Files] has no entry File1"},
      {"empty Files entry",
       [](ClassReg& r) {
         r.files = {""};
         r.sections[0] = {RegNode::i32("File", 0)};
       },
       "Unit0: File: [Files] entry File0 is empty"},
  };
  for (const Case& c : cases) {
    ClassReg r = testkit::unitsReg();
    c.change(r);
    EXPECT_EQ(failure(r, LoadUnitClasses), c.want) << c.name;
  }
}

TEST(ClassRegistries, StructuresCheckTheirMaskAndRefuseParents) {
  struct Case {
    std::vector<RegNode> keys;
    const char* want;
  };
  const Case cases[] = {
      {{RegNode::i32("TileWidth", 2), RegNode::i32("FullHeight", 3),
        RegNode::str("AnimMask", "abcdef")},
       "loaded"},
      {{RegNode::i32("TileWidth", 2), RegNode::i32("FullHeight", 3),
        RegNode::str("AnimMask", "abcde")},
       "Structure5: AnimMask: length 5, want TileWidth * FullHeight = 6"},
      {{RegNode::i32("TileWidth", 2), RegNode::str("AnimMask", "abcdef")},
       "Structure5: AnimMask: length 6, want TileWidth * FullHeight = 0"},
      {{RegNode::i32("TileWidth", 2), RegNode::str("AnimMask", "")}, "loaded"},
      {{RegNode::str("parent", "x")}, "Structure5: Parent: this registry does not inherit"},
      {{RegNode::int_array("AnimTime", {1}), RegNode::int_array("AnimFrame", {1, 2})},
       "Structure5: AnimTime: length 1, but AnimFrame is length 2"},
      {{RegNode::i32("File", 2)}, "Structure5: File: wrong kind, want str"},
  };
  for (const Case& c : cases) {
    ClassReg r = testkit::structuresReg();
    for (int i = 0; i < 5; ++i) r.sections[i] = {};
    r.sections[5] = c.keys;
    EXPECT_EQ(failure(r, LoadStructureClasses), c.want);
  }
}

TEST(ClassRegistries, StructureFileIsAPath) {
  ClassReg r = testkit::structuresReg();
  r.sections[0] = {RegNode::i32("ID", 40), RegNode::str("File", "castle\\gate"),
                   RegNode::int_array("AnimTime", {2, 1}), RegNode::int_array("AnimFrame", {0, 3})};
  auto set = LoadStructureClasses(parsedClasses(r));
  ASSERT_TRUE(set.has_value()) << set.error().message();
  const StructureClass& s = *set->ByID(40);
  EXPECT_EQ(s.File, "castle\\gate");
  EXPECT_EQ(s.SpritePath(), "structures/castle/gate.256");
  EXPECT_EQ(s.OverlayPath(), "structures/castle/gateb.256");
  EXPECT_EQ(s.Timeline(), (std::vector<int>{0, 0, 3}));
}

TEST(ClassRegistries, AllIsACopyOfTheOrder) {
  ClassReg r = testkit::objectsReg();
  r.sections[0] = {RegNode::i32("ID", 5)};
  r.sections[1] = {RegNode::i32("ID", 3)};
  auto set = LoadObjectClasses(parsedClasses(r));
  ASSERT_TRUE(set.has_value()) << set.error().message();
  auto all = set->All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->ID, 5);
  EXPECT_EQ(all[1]->ID, 3);
  all.clear();
  EXPECT_EQ(set->All().size(), 2u);
}

}  // namespace
}  // namespace vellmark::data
