#include "render/terrain/loadunits.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/classreg_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::terrain {
namespace {

using testkit::MemSource;
using testkit::RegNode;
using testkit::Rgb;

const std::vector<Rgb> kSheet = {{1, 1, 1}, {50, 60, 70}};

// Units whose sheets all lie in units/beasts/; each test adds its classes.
struct UnitInstall {
  testkit::ClassReg reg = testkit::unitsReg();
  MemSource src;

  UnitInstall() { reg.files = {"beasts\\wolf", "beasts\\bear", "people\\knight"}; }
  void sheet(const std::string& base, int frames) {
    std::vector<testkit::SheetFrame> list(static_cast<std::size_t>(frames),
                                          testkit::solidFrame(1, 1, 1));
    src.put("graphics/" + base + ".256", testkit::sheet256(list, kSheet));
    src.put("graphics/" + base + "b.256", testkit::sheet256(list, std::vector<Rgb>{{9, 9, 9}}));
  }
  Result<UnitRegistry> load() {
    src.put("graphics/units/units.reg", reg.bytes());
    return loadUnitRegistry(&src);
  }
};

TEST(UnitArt, ClassesFramesAndFields) {
  UnitInstall in;
  in.sheet("units/beasts/wolf", 2);
  in.reg.sections[0] = {RegNode::i32("ID", 5),
                        RegNode::i32("File", 0),
                        RegNode::str("DescText", "Wolf"),
                        RegNode::str("InfoPicture", "wolfpic"),
                        RegNode::i32("SelectionX1", -3),
                        RegNode::i32("SelectionY1", -4),
                        RegNode::i32("SelectionX2", 6),
                        RegNode::i32("SelectionY2", 7),
                        RegNode::i32("Projectile", 12),
                        RegNode::i32("ShootDelay", 3),
                        RegNode::i32("Z", 2),
                        RegNode::i32("TileSize", 2),
                        RegNode::int_array("Sound", {4, 8}),
                        RegNode::i32("AttackDelay", 9)};
  auto r = in.load();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  ASSERT_TRUE(r->Set.Classes.contains(5));
  const UnitClass& wolf = r->Set.Classes.at(5);
  ASSERT_EQ(wolf.Frames.size(), 2u);
  ASSERT_EQ(wolf.Boundary.size(), 2u);
  EXPECT_EQ(wolf.Frames[1]->Boundary, wolf.Boundary[1]);
  EXPECT_EQ(wolf.Boundary[0]->Palette[1], (image::RGBA8{50, 60, 70, 255}));
  EXPECT_EQ(wolf.Name, "Wolf");
  EXPECT_EQ(wolf.Portrait, "wolfpic");
  EXPECT_EQ(wolf.Selection, (Rect{-3, -4, 6, 7}));
  EXPECT_TRUE(wolf.SelectionSet);
  EXPECT_EQ(wolf.Projectile, 12);
  EXPECT_EQ(wolf.ShootDelay, 3);
  EXPECT_EQ(wolf.Z, 2);
  EXPECT_EQ(wolf.TileSize, 2);
  EXPECT_EQ(r->Sounds.at(5), (UnitSound{{4, 8}, 9}));
}

TEST(UnitArt, PaletteTiers) {
  UnitInstall in;
  in.sheet("units/beasts/wolf", 1);
  in.sheet("units/beasts/bear", 1);
  const std::vector<Rgb> tier_colours = {{0, 0, 0}, {11, 22, 33}};
  for (const char* name : {"palette", "palette2", "palette3", "palette4", "palette5"}) {
    in.src.put(std::string("graphics/units/beasts/") + name + ".pal",
               testkit::palFile(tier_colours));
  }
  in.reg.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("File", 0), RegNode::i32("Palette", 7)};
  in.reg.sections[1] = {RegNode::i32("ID", 2), RegNode::i32("File", 0), RegNode::i32("Palette", 0)};
  in.reg.sections[2] = {RegNode::i32("ID", 3), RegNode::i32("File", 0), RegNode::i32("Palette", 1)};
  in.reg.sections[3] = {RegNode::i32("ID", 4), RegNode::i32("File", 1), RegNode::i32("Palette", 2)};
  auto r = in.load();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const auto& classes = r->Set.Classes;

  const UnitClass& seven = classes.at(1);
  ASSERT_EQ(seven.Tiers.size(), 4u);
  EXPECT_FALSE(seven.OwnerShaded);
  EXPECT_EQ(seven.Tiers[3][0]->Palette[1], (image::RGBA8{11, 22, 33, 255}));
  // Each (sheet, palette) pair is read once: the bear's sheet uses the first two as well.
  for (const auto& [name, reads] : std::vector<std::pair<std::string, int>>{
           {"palette", 2}, {"palette2", 2}, {"palette3", 1}, {"palette4", 1}}) {
    EXPECT_EQ(in.src.reads("graphics/units/beasts/" + name + ".pal"), reads) << name;
  }
  EXPECT_EQ(in.src.reads("graphics/units/beasts/palette5.pal"), 0);

  EXPECT_TRUE(classes.at(2).Tiers.empty());
  EXPECT_TRUE(classes.at(2).OwnerShaded);
  ASSERT_EQ(classes.at(3).Tiers.size(), 1u);
  EXPECT_FALSE(classes.at(3).OwnerShaded);

  // Classes naming the same sheet and palette share one tier list.
  EXPECT_EQ(classes.at(1).Tiers[0], classes.at(3).Tiers[0]);
  // Another sheet in the same folder reads the same palette files but keeps its own frames.
  ASSERT_EQ(classes.at(4).Tiers.size(), 2u);
  EXPECT_NE(classes.at(4).Tiers[0], classes.at(1).Tiers[0]);
}

TEST(UnitArt, OwnerPalettes) {
  std::vector<std::vector<Rgb>> tables(16);
  tables[15] = {{1, 2, 3}};
  const std::vector<std::uint8_t> good = testkit::ownerTablesFile(tables);
  std::vector<std::uint8_t> long_file = good;
  long_file.push_back(0);
  struct Case {
    const char* name;
    std::optional<std::vector<std::uint8_t>> file;
    bool want;
  };
  const Case cases[] = {
      {"sixteen tables", good, true},
      {"one byte more", long_file, false},
      {"one table", std::vector<std::uint8_t>(good.begin(), good.begin() + 1024), false},
      {"no file", std::nullopt, false},
  };
  for (const Case& c : cases) {
    UnitInstall in;
    if (c.file) in.src.put("graphics/units/humans/human.pal", *c.file);
    auto r = in.load();
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message();
    EXPECT_EQ(r->Set.HasOwnerPalettes, c.want) << c.name;
    if (c.want) {
      ASSERT_EQ(r->Set.OwnerPalettes.size(), 16u);
      EXPECT_EQ(r->Set.OwnerPalettes[15][0], (image::RGBA8{1, 2, 3, 255}));
      EXPECT_EQ(r->Set.OwnerPalettes[0][0], (image::RGBA8{0, 0, 0, 255}));
    } else {
      EXPECT_TRUE(r->Set.OwnerPalettes.empty()) << c.name;
    }
  }
}

TEST(UnitArt, Corpses) {
  UnitInstall in;
  in.sheet("units/beasts/bear", 3);
  in.reg.sections[0] = {RegNode::i32("ID", 1), RegNode::i32("Dying", 2)};
  in.reg.sections[1] = {RegNode::i32("ID", 2), RegNode::i32("File", 1), RegNode::i32("Dying", 2)};
  in.reg.sections[2] = {RegNode::i32("ID", 3), RegNode::i32("Dying", 40)};
  auto r = in.load();
  ASSERT_TRUE(r.has_value()) << r.error().message();
  const auto& classes = r->Set.Classes;
  ASSERT_NE(classes.at(1).Corpse, nullptr);
  EXPECT_EQ(classes.at(1).Corpse->Frames, classes.at(2).Frames);
  // A class may die into itself; its corpse carries no corpse of its own.
  ASSERT_NE(classes.at(2).Corpse, nullptr);
  EXPECT_EQ(classes.at(2).Corpse->Corpse, nullptr);
  EXPECT_EQ(classes.at(3).Corpse, nullptr);
}

TEST(UnitArt, OnlyTheRegistryFails) {
  MemSource empty;
  auto missing = LoadUnits(&empty);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(errs::is(missing.error(), errs::ErrNotExist));
  EXPECT_EQ(missing.error().message(), "readfile graphics/units/units.reg: file does not exist");

  auto none = LoadUnits(nullptr);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "graphics/units/units.reg: no graphics archive");

  MemSource broken;
  broken.put("graphics/units/units.reg", std::string_view("junk"));
  auto bad = loadUnitRegistry(&broken);
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(bad.error().message().starts_with("graphics/units/units.reg: reg: "))
      << bad.error().message();

  UnitInstall in;
  in.reg.sections[0] = {RegNode::str("ID", "five")};
  auto bad_class = in.load();
  ASSERT_FALSE(bad_class.has_value());
  EXPECT_TRUE(bad_class.error().message().starts_with("graphics/units/units.reg: Unit0: "))
      << bad_class.error().message();
}

}  // namespace
}  // namespace vellmark::terrain
