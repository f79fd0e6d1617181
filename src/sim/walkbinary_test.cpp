#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "testkit/walk_world.h"

namespace vellmark::sim {
namespace {

// A small world whose units are mid-walk, so most hold a walk refresh record.
World walkingForm() {
  auto built = testkit::corridorWorld({.side = 40, .units = 12, .game = 0, .seed = 3});
  EXPECT_TRUE(built) << built.error().message();
  World w = std::move(*built);
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(testkit::walkingTick(w));
  return w;
}

// The offset of the walk refresh payload of a form whose outermost section is 145.
std::size_t walkPayloadStart(const Bytes& form) {
  const std::size_t n = form.size();
  return n - 9 - bytesio::le32(form.data() + n - 9);
}

TEST(WalkRefreshSection, RoundTrips) {
  const World w = walkingForm();
  int walking = 0;
  for (const Entity& e : w.entities) walking += e.Walk != WalkRefresh{};
  ASSERT_GT(walking, 0);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 145);
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    EXPECT_EQ(back.entities[i].Walk, w.entities[i].Walk) << i;
  }
  auto again = MarshalBinary(back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *form);
}

TEST(WalkRefreshSection, Refusals) {
  const World w = walkingForm();
  auto good = MarshalBinary(w);
  ASSERT_TRUE(good);
  const std::size_t start = walkPayloadStart(*good);
  struct Case {
    const char* name;
    void (*spoil)(Bytes&, std::size_t);
  } cases[] = {
      {"flags above 3", [](Bytes& f, std::size_t p) { f[p + 6] = 4; }},
      {"index past the units", [](Bytes& f, std::size_t p) { f[p + 3] = 0x7F; }},
      {"indices out of order",
       [](Bytes& f, std::size_t p) {
         // The second record names the first record's unit.
         std::copy(f.begin() + static_cast<std::ptrdiff_t>(p),
                   f.begin() + static_cast<std::ptrdiff_t>(p) + 4,
                   f.begin() + static_cast<std::ptrdiff_t>(p) + 15);
       }},
      {"an empty record, which the world does not encode back",
       [](Bytes& f, std::size_t p) {
         std::fill(f.begin() + static_cast<std::ptrdiff_t>(p) + 4,
                   f.begin() + static_cast<std::ptrdiff_t>(p) + 15, 0);
       }},
  };
  for (const auto& c : cases) {
    Bytes bad = *good;
    c.spoil(bad, start);
    World back;
    auto st = UnmarshalBinary(back, bad);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), "malformed walk refresh section") << c.name;
  }
  // A record for a unit without a move goal.
  World idle = w;
  std::size_t row = 0;
  while (idle.entities[row].Walk == WalkRefresh{}) ++row;
  idle.entities[row].HasTarget = false;
  idle.routes[row].clear();
  auto form = MarshalBinary(idle);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "malformed walk refresh section");
}

}  // namespace
}  // namespace vellmark::sim
