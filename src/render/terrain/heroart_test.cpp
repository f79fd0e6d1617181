#include "render/terrain/heroart.h"

#include <gtest/gtest.h>

#include "testkit/art_builder.h"
#include "testkit/mem_source.h"
#include "testkit/res_builder.h"

namespace vellmark::terrain {
namespace {

using testkit::MemSource;

const std::vector<testkit::Rgb> kHeroColours = {{0, 0, 0}, {40, 50, 60}};

// Sheets of the bodies below units/<folder>/<body>/, each frame as wide as its body number.
void putBody(MemSource& src, const std::string& folder, const std::string& body, int width) {
  const std::string base = "graphics/units/" + folder + "/" + body + "/sprites";
  const std::vector<testkit::SheetFrame> two(2, testkit::solidFrame(width, 1, 1));
  src.put(base + ".256", testkit::sheet256(two, kHeroColours));
  src.put(base + "b.256", testkit::sheet256(two, std::nullopt));
}

// A set whose class k has a corpse, a tier and a name telling which it is.
UnitSet baseSet() {
  UnitSet set;
  for (const int k : {1, 3, 23, 24}) {
    UnitClass c;
    c.Name = "class " + std::to_string(k);
    c.Tiers.push_back({std::make_shared<StaticFrame>()});
    c.Corpse = std::make_shared<UnitClass>();
    set.Classes[k] = c;
  }
  return set;
}

TEST(HeroBodies, BodiesAndTheirDyingBodies) {
  MemSource src;
  for (const auto& [body, width] : std::vector<std::pair<std::string, int>>{
           {"swordsman", 3}, {"mage", 23}, {"unarmed", 1}, {"mage_st", 24}, {"glaive", 9}}) {
    putBody(src, "heroes", body, width);
  }
  UnitSet set = baseSet();
  LoadHeroBody(&src, &set, "heroes", "swordsman");
  LoadHeroBody(&src, &set, "heroes", "mage");
  LoadHeroBody(&src, &set, "heroes", "glaive");  // not in the body-class table: class 1

  struct Want {
    std::string key;
    std::string base;
    int width;
    int dying_width;
  };
  for (const Want& w : std::vector<Want>{{"heroes/swordsman", "class 3", 3, 1},
                                         {"heroes/mage", "class 23", 23, 24},
                                         {"heroes/glaive", "class 1", 9, 1}}) {
    ASSERT_TRUE(set.Bodies.contains(w.key)) << w.key;
    const UnitClass& c = set.Bodies.at(w.key);
    EXPECT_EQ(c.Name, w.base) << w.key;
    ASSERT_EQ(c.Frames.size(), 2u);
    EXPECT_EQ(c.Frames[0]->Width, w.width) << w.key;
    EXPECT_TRUE(c.Tiers.empty());
    ASSERT_EQ(c.Boundary.size(), 2u);
    EXPECT_EQ(c.Frames[1]->Boundary, c.Boundary[1]);
    EXPECT_EQ(c.Boundary[0]->Palette[1], (image::RGBA8{40, 50, 60, 255}));
    ASSERT_NE(c.Corpse, nullptr);
    ASSERT_EQ(c.Corpse->Frames.size(), 2u);
    EXPECT_EQ(c.Corpse->Frames[0]->Width, w.dying_width) << w.key;
    EXPECT_EQ(c.Corpse->Corpse, nullptr);
    EXPECT_TRUE(c.Corpse->Tiers.empty());
    EXPECT_EQ(c.Corpse->Boundary.size(), 2u);
  }
  // The set's own classes are untouched.
  EXPECT_EQ(set.Classes.at(3).Tiers.size(), 1u);
}

TEST(HeroBodies, WhatIsNotLoaded) {
  MemSource src;
  putBody(src, "heroes", "swordsman", 3);  // no unarmed body in this folder
  putBody(src, "heroes", "axeman", 7);     // no class 7 in the set
  UnitSet set = baseSet();

  LoadHeroBody(&src, &set, "heroes", "swordsman");
  ASSERT_TRUE(set.Bodies.contains("heroes/swordsman"));
  // Without a dying body the base class's corpse stays.
  EXPECT_EQ(set.Bodies.at("heroes/swordsman").Corpse, set.Classes.at(3).Corpse);

  LoadHeroBody(&src, &set, "heroes", "axeman");
  LoadHeroBody(&src, &set, "heroes", "pikeman");
  LoadHeroBody(&src, &set, "", "swordsman");
  LoadHeroBody(nullptr, &set, "heroes", "mage");
  LoadHeroBody(&src, nullptr, "heroes", "swordsman");
  EXPECT_EQ(set.Bodies.size(), 1u);

  // A stored body is never read again for the set.
  const int reads = src.reads("graphics/units/heroes/swordsman/sprites.256");
  LoadHeroBody(&src, &set, "heroes", "swordsman");
  EXPECT_EQ(src.reads("graphics/units/heroes/swordsman/sprites.256"), reads);
}

}  // namespace
}  // namespace vellmark::terrain
