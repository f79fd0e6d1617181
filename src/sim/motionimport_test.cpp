#include "sim/motionimport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/groups.h"
#include "sim/helpers_test.h"
#include "sim/motionfixtures_test.h"
#include "sim/motions.h"
#include "sim/movers.h"
#include "sim/movers_record.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;
using simtest::put32;
using namespace motiontest;

// A crossing two steps into an eight-step stride eastward.
SavedActorMotion crossing(EntityID id, std::int32_t x, std::int32_t y) {
  SavedActorMotion m = standing(id, x, y);
  m.Active = true;
  m.Position.FineX = 0xA0;
  putMoverWord(m, mover::kStrideTotal, 8);
  putMoverWord(m, mover::kStrideElapsed, 2);
  putMoverWord(m, mover::kStrideDirection, 2);
  m.Mover[mover::kStrideStepX] = 16;
  return m;
}

// Unit 1 mid-crossing, unit 2 superseded with both its routes, unit 3 holding its cell with no
// motion of its own.
World motionWorld(std::uint8_t dialect = 0) {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 3, 2), testkit::simUnit(2, 5, 5), testkit::simUnit(3, 8, 8)},
      testkit::dialectScript(static_cast<ScriptDialect>(dialect)));
  SavedActorMotion gone = standing(2, 5, 5);
  gone.Current = false;
  gone.Issue = "native order supersedes original route continuation";
  gone.StaticRoute = {key(5, 6), key(6, 6)};
  gone.DynamicRoute = {key(6, 7)};
  gone.ActorAction = 7;
  gone.Position.Residue = 0x1234;
  gone.Position.TerrainKey = 0xDEADBEEF;
  w.savedMotion = SavedActorMotionState{.Motions = {crossing(1, 3, 2), gone},
                                        .Blocks = {{key(3, 2), 0x40, 0}, {key(8, 8), 0x40, 0x10}}};
  w.cellRecords = {slotCell(key(3, 2), 0x101, 1), slotCell(key(8, 8), 0x303, 3)};
  w.cellRecords[1].Payload[50] = 9;
  dropMovers(w);
  testkit::buildGroupTable(w);
  return w;
}

TEST(SavedMotionFooter, RoundTripsInBothGames) {
  for (std::uint8_t dialect : {0, 1}) {
    const World w = motionWorld(dialect);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << messageOf(form);
    World back;
    auto st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << messageOf(st);
    EXPECT_EQ(back.savedMotion, w.savedMotion);
    EXPECT_EQ(back.cellRecords, w.cellRecords);
    EXPECT_EQ(*MarshalBinary(back), *form);
  }
  // Cell records without a motion state travel as such, and decode without one.
  World cells = motionWorld();
  cells.savedMotion.reset();
  cells.cellRecords[0].Ground.Bound = false;
  cells.cellRecords[0].Ground.Entity = 0;
  auto form = MarshalBinary(cells);
  ASSERT_TRUE(form) << messageOf(form);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_FALSE(back.savedMotion.has_value());
  EXPECT_EQ(back.cellRecords, cells.cellRecords);
  // The footer of a world with neither is its length word alone.
  World bare = motionWorld();
  bare.savedMotion.reset();
  bare.cellRecords.clear();
  EXPECT_EQ(MarshalBinary(cells)->size() - MarshalBinary(bare)->size(),
            savedMotionPayload(cells).size());
}

TEST(SavedMotionFooter, PayloadLayout) {
  const World w = motionWorld();
  const auto p = savedMotionPayload(w);
  // Counts, then motion 1: identity, the cell twice, fine x 0xA0 at byte 8 of the record.
  ASSERT_GE(p.size(), 12u + 211);
  EXPECT_EQ(bytesio::le32(p.data()), 2u);
  EXPECT_EQ(bytesio::le32(p.data() + 4), 2u);
  EXPECT_EQ(bytesio::le32(p.data() + 8), 2u);
  EXPECT_EQ(bytesio::le32(p.data() + 12), 1u);
  EXPECT_EQ(bytesio::le16(p.data() + 16), key(3, 2));
  EXPECT_EQ(p[12 + 8], 0xA0);
  EXPECT_EQ(p[12 + 196], 3) << "current and active";
  // Motion 2 carries its issue and three route cells; then 2 cells of 64 bytes and 2 blocks.
  const std::size_t issue = w.savedMotion->Motions[1].Issue.size();
  EXPECT_EQ(p.size(), 12 + 211 + 211 + issue + 2 * 3 + 2 * 64 + 2 * 4);
  const std::size_t second = 12 + 211;
  EXPECT_EQ(p[second + 196], 0);
  EXPECT_EQ(bytesio::le16(p.data() + second + 197), issue);
  EXPECT_EQ(bytesio::le32(p.data() + second + 207), 7u);
  const std::size_t cell = second + 211 + issue + 6;
  EXPECT_EQ(bytesio::le16(p.data() + cell), key(3, 2));
  EXPECT_EQ(bytesio::le32(p.data() + cell + 2 + 4), 0x101u) << "the key lives in the payload";
  EXPECT_EQ(bytesio::le32(p.data() + cell + 54), 1u);
  EXPECT_EQ(p[cell + 58], 1);
  EXPECT_EQ(p[p.size() - 8 + 2], 0x40);
}

// A form of 34 filler bytes, the payload and its length word.
std::vector<std::uint8_t> footerForm(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> form(kHeaderLen, 0xEE);
  form.insert(form.end(), payload.begin(), payload.end());
  for (int i = 0; i < 4; ++i) form.push_back(static_cast<std::uint8_t>(payload.size() >> (8 * i)));
  return form;
}

TEST(SavedMotionFooter, SplitRefusals) {
  const auto good = savedMotionPayload(motionWorld());
  {
    detail::Tail t;
    const auto form = footerForm(good);
    auto rest = detail::splitSavedMotions(form, t);
    ASSERT_TRUE(rest) << messageOf(rest);
    EXPECT_EQ(rest->size(), kHeaderLen);
    EXPECT_EQ(t.motion, motionWorld().savedMotion);
    detail::Tail none;
    auto bare = detail::splitSavedMotions(footerForm({}), none);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->size(), kHeaderLen);
    EXPECT_FALSE(none.motion.has_value());
  }
  const std::size_t second = 12 + 211;
  const std::size_t cells = second + 211 + motionWorld().savedMotion->Motions[1].Issue.size() + 6;
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    const char* name;
    std::function<Bytes()> form;
    const char* error;
  };
  auto poked = [&](std::function<void(Bytes&)> poke) {
    return [=] {
      Bytes p = good;
      poke(p);
      return footerForm(p);
    };
  };
  const Case cases[] = {
      {"short", [] { return Bytes(37, 0); }, "truncated saved motion footer"},
      {"span past the form",
       [&] {
         Bytes f = footerForm(good);
         put32(f, f.size() - 4, static_cast<std::uint32_t>(good.size() + 1));
         return f;
       },
       "invalid saved motion span"},
      {"span above the cap",
       [] {
         Bytes f(kHeaderLen + 4, 0);
         put32(f, kHeaderLen, 67'108'865);
         return f;
       },
       "invalid saved motion span"},
      {"counts cut", [] { return footerForm(Bytes(11, 0)); }, "truncated saved motion counts"},
      {"stateless with blocks", poked([](Bytes& p) {
         put32(p, 0, 0xFFFFFFFF);
         p.resize(12);
       }),
       "cell record section is not canonical"},
      {"stateless without cells",
       [] {
         Bytes p(12, 0);
         put32(p, 0, 0xFFFFFFFF);
         return footerForm(p);
       },
       "cell record section is not canonical"},
      {"too many motions", poked([](Bytes& p) { put32(p, 0, 1'048'577); }),
       "saved motion counts exceed payload"},
      {"too many cells", poked([](Bytes& p) { put32(p, 4, 65'537); }),
       "saved motion counts exceed payload"},
      {"counts beyond the bytes", poked([](Bytes& p) { put32(p, 8, 300); }),
       "saved motion counts exceed payload"},
      // The counts leave room for two bare records, but the first one's issue eats into it.
      {"second record cut", poked([&](Bytes& p) {
         put32(p, 4, 0);
         put32(p, 8, 0);
         p[12 + 197] = 20;
         p.resize(12 + 2 * 211);
       }),
       "truncated saved motion record"},
      {"flags", poked([](Bytes& p) { p[12 + 196] = 4; }), "invalid saved motion flags"},
      {"long issue", poked([&](Bytes& p) {
         p[second + 197] = 1;
         p[second + 198] = 1;
       }),
       "saved motion lists exceed record"},
      {"route past the record", poked([&](Bytes& p) { put32(p, second + 203, 5000); }),
       "saved motion lists exceed record"},
      {"extra byte", poked([](Bytes& p) { p.insert(p.end() - 8, 0); }),
       "saved motion cell/block span mismatch"},
      {"slot flag", poked([&](Bytes& p) { p[cells + 58] = 2; }), "invalid saved actor slot flag"},
  };
  for (const Case& c : cases) {
    detail::Tail t;
    const Bytes form = c.form();
    auto rest = detail::splitSavedMotions(form, t);
    EXPECT_EQ(messageOf(rest), c.error) << c.name;
  }
}

TEST(SavedMotionChecks, StateRefusals) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    const char* error;
  };
  auto motion = [](World& w, std::size_t i) -> SavedActorMotion& {
    return w.savedMotion->Motions[i];
  };
  const Case cases[] = {
      {"valid", [](World&) {}, ""},
      {"order", [](World& w) { std::swap(w.savedMotion->Motions[0], w.savedMotion->Motions[1]); },
       "invalid saved motion identity/count/issue"},
      {"issue length", [&](World& w) { motion(w, 1).Issue.assign(257, 'x'); },
       "invalid saved motion identity/count/issue"},
      {"superseded without issue", [&](World& w) { motion(w, 1).Issue.clear(); },
       "superseded motion lacks its explicit issue"},
      {"superseded yet active", [&](World& w) { motion(w, 1).Active = true; },
       "superseded motion lacks its explicit issue"},
      {"unit elsewhere", [](World& w) { w.entities[0].X = 4; },
       "saved motion Position disagrees with current actor"},
      {"unit missing", [&](World& w) { motion(w, 1) = standing(9, 1, 1); },
       "saved motion Position disagrees with current actor"},
      {"outside the map",
       [&](World& w) {
         motion(w, 0).Position.Cell = motion(w, 0).Position.PackedCell = key(20, 2);
         w.entities[0].X = 20;
       },
       "out-of-map saved motion lacks its inactive issue"},
      {"centred with pending stride",
       [&](World& w) {
         motion(w, 0).Active = false;
         motion(w, 0).Position.FineX = 0x80;
       },
       "unsupported saved motion lacks its explicit issue"},
      {"stuck turn",
       [&](World& w) {
         motion(w, 0) = standing(1, 3, 2);
         motion(w, 0).Mover[mover::kDesired] = 64;
       },
       "unsupported saved motion lacks its explicit issue"},
      {"cells disagree", [&](World& w) { motion(w, 0).Position.PackedCell = key(3, 3); },
       "unsupported saved motion lacks its explicit issue"},
      {"off the map",
       [&](World& w) {
         w.entities[0].OffMap = true;
         motion(w, 0).Issue = "kept";
       },
       "off-map actor has an active saved crossing"},
      {"crossing centred",
       [&](World& w) {
         motion(w, 0).Position.FineX = 0x80;
         motion(w, 0).Issue = "kept";
       },
       "invalid active saved crossing"},
      {"crossing finished", [&](World& w) { putMoverWord(motion(w, 0), mover::kStrideElapsed, 8); },
       "invalid active saved crossing"},
      {"crossing direction",
       [&](World& w) { putMoverWord(motion(w, 0), mover::kStrideDirection, 8); },
       "invalid active saved crossing"},
      {"crossing without steps", [&](World& w) { motion(w, 0).Mover[mover::kStrideStepX] = 0; },
       "invalid active saved crossing"},
      {"crossing in transit", [](World& w) { w.entities[0].Transit = 3; },
       "invalid active saved crossing"},
      {"blocks", [](World& w) { w.savedMotion->Blocks[1].Cell = key(3, 2); },
       "saved actor block cells are not strictly ordered"},
      {"cells out of order", [](World& w) { std::swap(w.cellRecords[0], w.cellRecords[1]); },
       "saved actor cells are not strictly ordered"},
      {"key copy", [](World& w) { w.cellRecords[0].Payload[4] = 2; },
       "saved actor cell 0203 has an invalid typed slot"},
      {"unbound with a unit", [](World& w) { w.cellRecords[1].Air.Entity = 3; },
       "saved actor cell 0808 has an invalid typed slot"},
      {"keyless slot of a moving unit",
       [](World& w) { w.cellRecords[0] = slotCell(key(3, 2), 0, 1); },
       "saved actor cell 0203 has an invalid typed slot"},
      {"one key two units", [](World& w) { w.cellRecords[1] = slotCell(key(8, 8), 0x101, 3); },
       "saved actor key binds multiple actors"},
      {"one unit two keys", [](World& w) { w.cellRecords[1] = slotCell(key(8, 8), 0x303, 1); },
       "saved actor binds multiple original keys"},
      {"identity", [](World& w) { w.entities[2].SourceBinding.Identity = 0x304; },
       "saved actor cell key disagrees with source identity"},
  };
  for (const Case& c : cases) {
    World w = motionWorld();
    c.edit(w);
    const auto err = savedMotionFault(w);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
  // Without a motion state the cell records are still checked, and the writer refuses a world
  // that fails.
  World w = motionWorld();
  w.savedMotion.reset();
  EXPECT_FALSE(savedMotionFault(w).has_value());
  w.cellRecords[0].Payload[4] = 2;
  EXPECT_EQ(messageOf(MarshalBinary(w)), "saved actor cell 0203 has an invalid typed slot");
  // The reader checks the decoded state: an active motion that is not current decodes but fails.
  auto form = *MarshalBinary(motionWorld());
  const std::vector<std::uint8_t> head = {1, 0, 0, 0, 3, 2, 3, 2, 0xA0, 0x80};
  const auto at = std::search(form.begin(), form.end(), head.begin(), head.end());
  ASSERT_NE(at, form.end());
  at[196] = 2;
  World back;
  EXPECT_EQ(messageOf(UnmarshalBinary(back, form)), "superseded motion lacks its explicit issue");
}

TEST(SavedMotionChecks, PopulationBounds) {
  World w = motionWorld();
  w.savedMotion.reset();
  w.cellRecords.assign(65'537, SavedActorCell{});
  for (std::size_t i = 0; i < w.cellRecords.size(); ++i) {
    w.cellRecords[i].Cell = static_cast<std::uint16_t>(i);
  }
  EXPECT_EQ(savedMotionFault(w)->message(), "saved actor cell population exceeds bounds");
  w.savedMotion = SavedActorMotionState{};
  EXPECT_EQ(savedMotionFault(w)->message(), "saved motion population exceeds bounds");
  // Full routes on 256 superseded motions pass the per-motion caps but not the byte budget.
  w = motionWorld();
  w.cellRecords.clear();
  w.savedMotion->Blocks.clear();
  w.savedMotion->Motions.clear();
  SavedActorMotion full{.Current = false, .Issue = "kept"};
  full.StaticRoute.assign(65'536, 0);
  full.DynamicRoute.assign(65'536, 0);
  for (EntityID id = 10; id < 10 + 256; ++id) {
    full.Entity = id;
    w.savedMotion->Motions.push_back(full);
  }
  EXPECT_EQ(savedMotionFault(w)->message(), "saved motion byte population exceeds bounds");
  w.savedMotion->Motions.pop_back();
  EXPECT_FALSE(savedMotionFault(w).has_value());
}

}  // namespace
}  // namespace vellmark::sim

namespace vellmark::sim {
namespace {

// The units of motionWorld with no motion state yet; unit 1 has an order record whose progress
// byte is `progress`.
World importWorld(std::uint8_t dialect, std::uint8_t progress) {
  World w = motionWorld(dialect);
  w.savedMotion.reset();
  w.cellRecords.clear();
  savedOrder(w, 1)->Raw[9] = progress;
  return w;
}

TEST(ImportActorMotions, CrossingsAreAdmittedOrRefusedPerUnit) {
  for (std::uint8_t progress : {3, 2}) {
    World w = importWorld(0, progress);
    w.entities[0].X = 9;  // the import puts the unit on its motion's cell
    SavedActorMotion m = crossing(1, 3, 2);
    m.Active = false;
    m.Issue = "stale";
    m.Mover[mover::kFacing] = 96;
    putMoverWord(m, mover::kStepCell, key(4, 2));
    const SavedActorCell cells[] = {slotCell(key(3, 2), 0x101, 1)};
    auto st = ImportOriginalActorMotions(w, std::span(&m, 1), cells, {});
    ASSERT_TRUE(st) << messageOf(st);
    const SavedActorMotion& got = *motionFor(w, 1);
    EXPECT_TRUE(got.Current);
    EXPECT_EQ(moverWord(got, mover::kCell), key(4, 2)) << "the step cell becomes the current one";
    EXPECT_EQ(w.entities[0].X, 3);
    EXPECT_EQ(w.entities[0].Facing, 96);
    if (progress == 3) {
      EXPECT_TRUE(got.Active);
      EXPECT_EQ(got.Issue, "");
    } else {
      EXPECT_FALSE(got.Active);
      EXPECT_EQ(got.Issue, "noncentered mover lacks supported progress3");
    }
  }
}

TEST(ImportActorMotions, FinishedRoutesGoToTheEngine) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> dynamic, statics;
    std::vector<Cell> route;  // empty: the motion stays current and idle
  };
  const Case cases[] = {
      {"dynamic, leading own cell dropped",
       {key(3, 2), key(4, 2), key(5, 3)},
       {key(9, 9)},
       {{4, 2}, {5, 3}}},
      {"static when the dynamic is spent", {key(3, 2)}, {key(2, 3), key(1, 4)}, {{2, 3}, {1, 4}}},
      {"two cells away", {key(5, 4), key(6, 5)}, {}, {{5, 4}, {6, 5}}},
      {"too far to start", {key(6, 2), key(7, 2)}, {}, {}},
      {"nothing left", {}, {key(3, 2)}, {}},
  };
  for (const Case& c : cases) {
    World w = importWorld(0, 3);
    SavedActorMotion m = standing(1, 3, 2);
    m.DynamicRoute = c.dynamic;
    m.StaticRoute = c.statics;
    auto st = ImportOriginalActorMotions(w, std::span(&m, 1), {}, {});
    ASSERT_TRUE(st) << c.name << ": " << messageOf(st);
    const SavedActorMotion& got = *motionFor(w, 1);
    EXPECT_EQ(w.routes[0], c.route) << c.name;
    if (c.route.empty()) {
      EXPECT_TRUE(got.Current) << c.name;
      EXPECT_EQ(got.Issue, "") << c.name;
      continue;
    }
    EXPECT_FALSE(got.Current) << c.name;
    EXPECT_EQ(got.Issue, "native movement continues the imported route") << c.name;
    EXPECT_TRUE(w.entities[0].HasTarget) << c.name;
    EXPECT_EQ((Cell{w.entities[0].TargetX, w.entities[0].TargetY}), c.route.back()) << c.name;
  }
}

TEST(ImportActorMotions, RefusalsLeaveTheWorldUnchanged) {
  World w = importWorld(0, 3);
  const auto before = *MarshalBinary(w);
  const SavedActorMotion missing = standing(9, 1, 1);
  EXPECT_EQ(messageOf(ImportOriginalActorMotions(w, std::span(&missing, 1), {}, {})),
            "saved motion names missing actor 9");
  // A state that fails its check: two cells bound to unit 1 under different keys.
  const SavedActorMotion m = crossing(1, 3, 2);
  const SavedActorCell cells[] = {slotCell(key(3, 2), 0x101, 1), slotCell(key(4, 2), 0x102, 1)};
  EXPECT_EQ(messageOf(ImportOriginalActorMotions(w, std::span(&m, 1), cells, {})),
            "saved actor binds multiple original keys");
  EXPECT_EQ(*MarshalBinary(w), before);
  // Only once: a world holding motions or cell records refuses another import.
  ASSERT_TRUE(ImportOriginalActorMotions(w, {}, std::span(cells, 1), {}));
  EXPECT_EQ(messageOf(ImportOriginalActorMotions(w, {}, std::span(cells, 1), {})),
            "saved motion requires a candidate without motion authority");
}

TEST(ImportActorMotions, CellsAloneKeepAMotionStateInTheFirstGameOnly) {
  const SavedActorCell cells[] = {slotCell(key(8, 8), 0x303, 3)};
  for (std::uint8_t dialect : {0, 1}) {
    World w = importWorld(dialect, 3);
    ASSERT_TRUE(ImportOriginalActorMotions(w, {}, cells, {}));
    EXPECT_EQ(w.cellRecords.size(), 1u);
    EXPECT_EQ(w.savedMotion.has_value(), dialect == 0) << int(dialect);
  }
}

TEST(ImportActorMotions, AdmissionIssues) {
  struct Case {
    const char* name;
    std::function<void(World&, SavedActorMotion&)> edit;
    const char* issue;
  };
  const Case cases[] = {
      {"admitted", [](World&, SavedActorMotion&) {}, ""},
      {"off the map", [](World& w, SavedActorMotion&) { w.entities[0].OffMap = true; },
       "original motion is not an on-map living crossing"},
      {"dead", [](World& w, SavedActorMotion&) { w.entities[0].HP = -5; },
       "original motion is not an on-map living crossing"},
      {"cells disagree", [](World&, SavedActorMotion& m) { m.Position.PackedCell = 0; },
       "Position cell representations disagree"},
      {"outside", [](World& w, SavedActorMotion&) { w.entities[0].X = 16; },
       "original Position is outside the native map"},
      {"route outside", [](World&, SavedActorMotion& m) { m.DynamicRoute = {key(3, 16)}; },
       "saved route names a cell outside the native map"},
      {"route gap",
       [](World&, SavedActorMotion& m) {
         m.StaticRoute = {key(3, 3), key(5, 3)};
       },
       "saved route has two consecutive cells that are not neighbours"},
      {"route repeat",
       [](World&, SavedActorMotion& m) {
         m.StaticRoute = {key(3, 3), key(3, 3)};
       },
       "saved route has two consecutive cells that are not neighbours"},
      {"centred with a stride", [](World&, SavedActorMotion& m) { m.Position.FineX = 0x80; },
       "centered mover has unsupported pending operands"},
      {"centred stuck turn",
       [](World&, SavedActorMotion& m) {
         m = standing(1, 3, 2);
         putMoverWord(m, mover::kTurnActive, 1);
       },
       "centered original turn has zero RotationSpeed"},
      {"no progress 3", [](World& w, SavedActorMotion&) { savedOrder(w, 1)->Raw[9] = 1; },
       "noncentered mover lacks supported progress3"},
      {"repair stage", [](World& w, SavedActorMotion&) { savedOrder(w, 1)->RepairStage = 1; },
       "noncentered mover lacks supported progress3"},
      {"stride done",
       [](World&, SavedActorMotion& m) { putMoverWord(m, mover::kStrideElapsed, 8); },
       "active mover has unsupported elapsed/total"},
      {"direction",
       [](World&, SavedActorMotion& m) { putMoverWord(m, mover::kStrideDirection, 9); },
       "active mover has unsupported direction/steps"},
      {"turning", [](World& w, SavedActorMotion&) { w.entities[0].TurnRemaining = 2; },
       "active mover conflicts with a native action"},
  };
  for (const Case& c : cases) {
    World w = importWorld(0, 3);
    SavedActorMotion m = crossing(1, 3, 2);
    c.edit(w, m);
    EXPECT_EQ(motionAdmissionIssue(w, m, w.entities[0]), c.issue) << c.name;
  }
  // With a rotation speed the same turn is admitted.
  World w = importWorld(0, 3);
  SavedActorMotion turn = standing(1, 3, 2);
  putMoverWord(turn, mover::kTurnActive, 1);
  turn.Mover[mover::kRate] = 4;
  EXPECT_EQ(motionAdmissionIssue(w, turn, w.entities[0]), "");
}

TEST(ImportActorMotions, MintedContinuationChecks) {
  World w = importWorld(0, 3);
  Entity& e = w.entities[0];
  e.HasTarget = true;
  e.TargetX = 5;
  e.TargetY = 2;
  const SavedActorMotion m = standing(1, 3, 2);
  const std::vector<Cell> route = {{4, 2}, {5, 2}};
  EXPECT_FALSE(mintedContinuationFault(route, m, e).has_value());
  struct Case {
    const char* name;
    std::function<void(Entity&, SavedActorMotion&, std::vector<Cell>&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"moved", [](Entity& u, SavedActorMotion&, std::vector<Cell>&) { u.Y = 3; },
       "minted continuation Position disagrees with the actor it began from"},
      {"cells", [](Entity&, SavedActorMotion& n, std::vector<Cell>&) { n.Position.PackedCell = 1; },
       "minted continuation Position cell representations disagree"},
      {"dead", [](Entity& u, SavedActorMotion&, std::vector<Cell>&) { u.HP = -1; },
       "minted continuation names a dead or off-map actor"},
      {"elsewhere", [](Entity&, SavedActorMotion&, std::vector<Cell>& r) { r.back().X = 6; },
       "minted continuation route ends elsewhere than the actor's target"},
      {"no target", [](Entity& u, SavedActorMotion&, std::vector<Cell>&) { u.HasTarget = false; },
       "minted continuation route names an actor with no target"},
      {"no route", [](Entity&, SavedActorMotion&, std::vector<Cell>& r) { r.clear(); },
       "minted continuation route names an actor with no target"},
  };
  for (const Case& c : cases) {
    Entity u = e;
    SavedActorMotion n = m;
    std::vector<Cell> r = route;
    c.edit(u, n, r);
    const auto err = mintedContinuationFault(r, n, u);
    EXPECT_EQ(err ? err->message() : "", c.error) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
