#include "sim/movers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/tick.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

Entity unit(EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner = 1) {
  Entity e = testkit::simUnit(id, x, y, owner);
  e.Speed = 40;
  e.RotationSpeed = 16;
  return e;
}

// A world of the game the script's dialect chooses, built by the world's constructor.
World built(std::vector<Entity> units, std::uint8_t dialect = 0) {
  WorldSetup setup;
  setup.Terrain.Cost.assign(16 * 16, 3);
  Result<World> w = NewStructuredWorld(1, 16, 16, 0, units,
                                       dialect == 0 ? nullptr : testkit::dialectScript(dialect),
                                       std::move(setup));
  EXPECT_TRUE(w) << w.error().message();
  return std::move(*w);
}

// A section of `version` closing `core`, framed as the writers frame it.
Bytes wrapped(Bytes core, std::uint8_t version, const char* tag, const Bytes& payload) {
  const std::uint8_t inner = core[0];
  core[0] = version;
  core.insert(core.end(), payload.begin(), payload.end());
  detail::appendU32(core, static_cast<std::uint32_t>(payload.size()));
  core.push_back(inner);
  core.insert(core.end(), tag, tag + 4);
  return core;
}

TEST(Movers, CellAndStepCost) {
  World w = built({unit(1, 3, 4)});
  w.cost[5 * 16 + 5] = 0;
  Entity e = w.entities[0];
  // Mid-stride from (3,4) to (4,4): 5 of 8 sub-steps at 32 fine units put it at 1056, cell 4.
  e.Stride = NativeStride{.Present = true,
                          .FromX = 3,
                          .FromY = 4,
                          .ToX = 4,
                          .ToY = 4,
                          .Rate = 32,
                          .StepX = 32,
                          .StepY = 0};
  e.TransitTotal = 8;
  e.Transit = 3;
  EXPECT_EQ(moverCell(e), (Cell{4, 4}));
  e.Transit = 0;
  EXPECT_EQ(moverCell(e), (Cell{3, 4}));

  struct Case {
    const char* name;
    std::uint8_t domain;
    std::int32_t x, y;
    std::int16_t want;
  };
  const Case cases[] = {
      {"ground on cost 3", 0, 2, 2, 106},    {"ground on cost 0", 0, 5, 5, 0},
      {"ground off the map", 0, 16, 2, 0},   {"water takes the speed word", 1, 5, 5, 40},
      {"air off the map too", 2, -1, 0, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e.Domain = c.domain;
    EXPECT_EQ(stepCostWord(w, c.x, c.y, e), c.want);
  }
}

TEST(Movers, KeptByTheFirstGameOnly) {
  Entity flyer = unit(4, 6, 6, 2);
  flyer.Domain = 2;
  World w = built({unit(9, 1, 1), flyer});
  EXPECT_EQ(w.movers,
            (std::vector<MoverRecord>{{.Entity = 4, .Mask = 0x82}, {.Entity = 9, .Mask = 0x41}}));
  EXPECT_TRUE(built({unit(9, 1, 1), flyer}, 1).movers.empty());

  // Mission start: party members placed joined, in identity order.
  const EntityID party[] = {9};
  ConstructMissionMovers(w, party);
  EXPECT_EQ(w.movers, (std::vector<MoverRecord>{{.Entity = 4, .Mask = 0x82},
                                                {.Entity = 9, .Mask = 0x41, .Joined = true}}));
  // Its first crossing ends the joined mark.
  moverCrossed(w, 9);
  EXPECT_FALSE(w.movers[1].Joined);
  // Only before the first tick.
  w.tick = 1;
  ConstructMissionMovers(w, {});
  EXPECT_EQ(w.movers.size(), 2u);

  // A created unit gets its record; a removed one loses it.
  w.entities.insert(w.entities.begin(), unit(2, 8, 8));
  ASSERT_TRUE(constructMover(w, 0));
  EXPECT_EQ(moverIndex(w, 2), (std::pair<std::size_t, bool>{0, true}));
  w.entities.erase(w.entities.begin() + 1);  // unit 4
  dropMovers(w);
  EXPECT_EQ(w.movers,
            (std::vector<MoverRecord>{{.Entity = 2, .Mask = 0x41}, {.Entity = 9, .Mask = 0x41}}));
}

TEST(Movers, GameRecordsWrittenAndAdopted) {
  World w = built({unit(1, 2, 2, 1), unit(2, 3, 3, 4)});
  w.movers[1].Radius = 9;
  w.movers[1].Claim = {.Target = 0x0304, .Claim = 0x0303, .Arrived = true};

  MoverBytes r{};
  r.fill(0xEE);
  const MoverBytes before = r;
  EXPECT_FALSE(ApplyMover(w, 77, r));
  EXPECT_EQ(r, before);

  ASSERT_TRUE(ApplyMover(w, 2, r));
  for (std::size_t i = 0; i < kMoverRecordLen; ++i) {
    switch (i) {
      case 5:
        EXPECT_EQ(r[i], 0x41);
        break;
      case 8:
        EXPECT_EQ(r[i], 9);
        break;
      case 9:
        EXPECT_EQ(r[i], 255) << "a computer unit's siege route";
        break;
      case 114:
        EXPECT_EQ(r[i], 106);
        break;
      case 115:
        EXPECT_EQ(r[i], 0);
        break;
      case 116:
        EXPECT_EQ(r[i], 0x04);
        break;
      case 117:
        EXPECT_EQ(r[i], 0x03);
        break;
      case 118:
        EXPECT_EQ(r[i], 0x03);
        break;
      case 119:
        EXPECT_EQ(r[i], 0x03);
        break;
      case 144:
        EXPECT_EQ(r[i], 1);
        break;
      case 145:
      case 146:
      case 147:
        EXPECT_EQ(r[i], 0);
        break;
      default:
        EXPECT_EQ(r[i], 0xEE) << "byte " << i;
    }
  }
  MoverBytes own{};
  w.movers[0].Joined = true;
  ASSERT_TRUE(ApplyMover(w, 1, own));
  EXPECT_EQ(own[9], 0) << "player 1's siege route";
  EXPECT_EQ(own[114], 0) << "a joined unit's step cost";

  // Adopting: a record with a mask replaces the unit's; a zero step cost on a costly cell is a
  // joined member; a record without a mask keeps what the unit has.
  MoverBytes game{};
  game[5] = 0x44;
  game[8] = 3;
  game[116] = 0x01;
  game[118] = 0x02;
  game[146] = 1;
  ASSERT_TRUE(adoptMover(w, game, 0));
  EXPECT_EQ(w.movers[0], (MoverRecord{.Entity = 1,
                                      .Mask = 0x44,
                                      .Joined = true,
                                      .Radius = 3,
                                      .Claim = {.Target = 1, .Claim = 2, .Arrived = true}}));
  const MoverRecord kept = w.movers[1];
  ASSERT_TRUE(adoptMover(w, MoverBytes{}, 1));
  EXPECT_EQ(w.movers[1], kept);
}

TEST(Movers, ByteFormSections) {
  World w = built({unit(1, 2, 2), unit(2, 5, 5), unit(3, 7, 7)});
  const Result<Bytes> plain = MarshalBinary(w);
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_EQ((*plain)[0], kCoreVersion) << "built records need no section";

  // A joined unit on a cell of cost 0 has the built form in the byte form.
  w.cost[2 * 16 + 2] = 0;
  w.movers[0].Joined = true;
  ASSERT_TRUE(MarshalBinary(w));
  EXPECT_EQ((*MarshalBinary(w))[0], kCoreVersion);

  w.movers[1].Mask = 0x44;
  w.movers[2].Joined = true;
  w.movers[2].Radius = 7;
  const Result<Bytes> form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ((*form)[0], 126);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.movers,
            (std::vector<MoverRecord>{{.Entity = 1, .Mask = 0x41},
                                      {.Entity = 2, .Mask = 0x44},
                                      {.Entity = 3, .Mask = 0x41, .Joined = true, .Radius = 7}}));

  // Walk claims travel in a section of their own.
  World claimed = back;
  claimed.movers[0].Claim.Arrived = true;
  EXPECT_EQ((*MarshalBinary(claimed))[0], 126);

  struct Case {
    const char* name;
    Bytes form;
    const char* message;
  };
  const Bytes core = *plain;
  const Bytes kes2 = *MarshalBinary(built({unit(1, 2, 2)}, 1));
  Bytes radius5 = *form;
  radius5[radius5.size() - 10] = 5;
  const Case cases[] = {
      {"radius 5", radius5, "malformed mover radius section"},
      {"radii out of order", wrapped(core, 126, "MRD1", {2, 0, 0, 0, 7, 1, 0, 0, 0, 7}),
       "malformed mover radius section"},
      {"radius of a unit without a record", wrapped(core, 126, "MRD1", {9, 0, 0, 0, 7}),
       "malformed mover radius section"},
      {"radii in the second game", wrapped(kes2, 126, "MRD1", {1, 0, 0, 0, 7}),
       "malformed mover radius section"},
      {"movers in the second game", wrapped(kes2, 122, "MVR1", {1, 0, 0, 0, 1, 0, 0, 0, 0x44, 0}),
       "malformed mover records"},
      {"joined byte 2", wrapped(core, 122, "MVR1", {1, 0, 0, 0, 1, 0, 0, 0, 0x44, 2}),
       "malformed mover records"},
      {"count 0", wrapped(core, 122, "MVR1", {0, 0, 0, 0, 1, 0, 0, 0, 0x44, 0}),
       "malformed mover records"},
      {"records out of order",
       wrapped(core, 122, "MVR1", {2, 0, 0, 0, 2, 0, 0, 0, 0x44, 0, 1, 0, 0, 0, 0x44, 0}),
       "malformed mover records"},
      {"a built record listed", wrapped(core, 122, "MVR1", {1, 0, 0, 0, 1, 0, 0, 0, 0x41, 0}),
       "malformed mover records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World into = w;
    const Status s = UnmarshalBinary(into, c.form);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), c.message);
    EXPECT_EQ(into.movers, w.movers);
  }
}

}  // namespace
}  // namespace vellmark::sim
