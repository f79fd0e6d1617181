#include "sim/movers_record.h"

#include <gtest/gtest.h>

#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// A record whose every byte differs from its neighbours', so a stray write shows.
MoverBytes patterned(std::uint8_t seed) {
  MoverBytes r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(seed + 3 * i + 1);
  return r;
}

TEST(MoverRecord, HeadEditTouchesOnlyTheHead) {
  const MoverBytes before = patterned(7);
  MoverBytes r = before;
  EditMoverHead(r, [](MoverHead&) {});
  EXPECT_EQ(r, before);

  EditMoverHead(r, [](MoverHead& h) {
    h.Facing = 1;
    h.Desired = 2;
    h.Mask = 3;
    h.Radius = 4;
    h.SiegeRoute = 5;
    h.Rate = 6;
  });
  for (std::size_t i = 0; i < r.size(); ++i) {
    switch (i) {
      case 0:
        EXPECT_EQ(r[i], 1);
        break;
      case 1:
        EXPECT_EQ(r[i], 2);
        break;
      case 5:
        EXPECT_EQ(r[i], 3);
        break;
      case 8:
        EXPECT_EQ(r[i], 4);
        break;
      case 9:
        EXPECT_EQ(r[i], 5);
        break;
      case 10:
        EXPECT_EQ(r[i], 6);
        break;
      default:
        EXPECT_EQ(r[i], before[i]) << "byte " << i;
    }
  }
}

TEST(MoverRecord, CopyKeepsTheOldFacingAndRate) {
  MoverBytes source = patterned(1);
  source[0] = 0;
  source[10] = 16;
  MoverBytes old = patterned(90);
  old[0] = 200;
  old[10] = 7;

  struct Case {
    std::uint8_t keep;
    std::uint8_t facing;
    std::uint8_t rate;
  };
  for (const Case c :
       {Case{0, 0, 16}, Case{1, 200, 16}, Case{2, 0, 7}, Case{3, 200, 7}, Case{0xFC, 0, 16}}) {
    SCOPED_TRACE(int{c.keep});
    MoverBytes d = old;
    CopyMover(d, c.keep, source);
    MoverBytes want = source;
    want[0] = c.facing;
    want[10] = c.rate;
    EXPECT_EQ(d, want);
  }

  // A shorter destination takes only its own length.
  std::array<std::uint8_t, 12> shortRecord{};
  CopyMover(shortRecord, 0, source);
  EXPECT_TRUE(std::equal(shortRecord.begin(), shortRecord.end(), source.begin()));
}

TEST(MoverRecord, PlacedMovers) {
  Entity e = testkit::simUnit(1, 3, 3);
  e.Facing = 96;
  e.RotationSpeed = 300;
  const World w = testkit::simWorld({e});
  struct Case {
    const char* name;
    std::uint8_t domain;
    bool joined;
    MoverHead head;
  };
  const Case cases[] = {
      {"ground", 0, false, {.Facing = 96, .Desired = 96, .Mask = 0x41, .Rate = 44}},
      {"water", 1, false, {.Facing = 96, .Desired = 96, .Mask = 0x44, .Rate = 44}},
      {"air", 2, false, {.Facing = 96, .Desired = 96, .Mask = 0x82, .Rate = 44}},
      {"joined flyer", 2, true, kDefaultMoverHead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity u = e;
    u.Domain = c.domain;
    EXPECT_EQ(placedMover(w, c.joined, u), c.head.Record());
  }
  EXPECT_EQ(
      kDefaultMoverHead,
      (MoverHead{
          .Facing = 0, .Desired = 0, .Mask = 0x41, .Radius = 5, .SiegeRoute = 255, .Rate = 16}));
}

TEST(MoverRecord, TownRecordsAndClearing) {
  const auto [bare, hired] = TownConstructorMovers(0x44, 9);
  for (std::size_t i = 0; i < kMoverRecordLen; ++i) {
    if (i == 8 || i == 9) continue;
    EXPECT_EQ(bare[i], hired[i]) << "byte " << i;
  }
  EXPECT_EQ(hired, siegeHireHead(0x44, 9).Record());
  EXPECT_EQ(bare[8], 0);
  EXPECT_EQ(bare[9], 0);
  EXPECT_EQ(hired[5], 0x44);
  EXPECT_EQ(hired[10], 9);

  const MoverBytes before = patterned(3);
  MoverBytes r = before;
  clearMoverMotion(r);
  for (std::size_t i = 0; i < kMoverRecordLen; ++i) {
    const bool cleared = i == 112 || i == 113 || i == 128 || i == 129 || i == 157 ||
                         (i >= 160 && i <= 164) || (i >= 166 && i <= 177);
    EXPECT_EQ(r[i], cleared ? 0 : before[i]) << "byte " << i;
  }
}

}  // namespace
}  // namespace vellmark::sim
