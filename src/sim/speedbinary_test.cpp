#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "testkit/walk_world.h"

namespace vellmark::sim {
namespace {

// A small world with two native humans carrying speed modifiers.
World modifiedWorld() {
  auto built = testkit::corridorWorld({.side = 30, .units = 5, .game = 0, .seed = 4});
  EXPECT_TRUE(built) << built.error().message();
  World w = std::move(*built);
  for (std::size_t i : {1u, 3u}) {
    w.entities[i].Humanoid = true;
    w.entities[i].SpeedModifier = static_cast<std::int32_t>(i) * -2;
  }
  return w;
}

TEST(SpeedModifierSection, RoundTripsAndRefusals) {
  const World w = modifiedWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  ASSERT_EQ((*form)[0], 119);
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.entities[1].SpeedModifier, -2);
  EXPECT_EQ(back.entities[3].SpeedModifier, -6);
  EXPECT_EQ(back.entities[0].SpeedModifier, 0);

  const std::size_t n = form->size();
  const std::size_t start = n - 9 - bytesio::le32(form->data() + n - 9);
  struct Case {
    const char* name;
    std::size_t offset;  // from the payload's start
    std::uint8_t value;
  } cases[] = {
      {"a count that does not match the records", 0, 3},
      {"a modifier of 0", 8, 0},
      {"records out of order", 4, static_cast<std::uint8_t>(w.entities[4].ID)},
      {"a unit that is no native human", 4, static_cast<std::uint8_t>(w.entities[0].ID)},
      {"a unit that does not exist", 4, 200},
  };
  for (const auto& c : cases) {
    Bytes bad = *form;
    if (c.offset == 8) {
      std::fill(bad.begin() + static_cast<std::ptrdiff_t>(start + 8),
                bad.begin() + static_cast<std::ptrdiff_t>(start + 12), 0);
    } else {
      bad[start + c.offset] = c.value;
    }
    World out;
    auto r = UnmarshalBinary(out, bad);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), "malformed speed modifier") << c.name;
  }

  // The writer refuses a modifier on a unit that is not a native human.
  World odd = w;
  odd.entities[0].SpeedModifier = 4;
  auto refused = MarshalBinary(odd);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "sim: speed modifier 4 on entity 1 (humanoid false, source class 0) that is not a "
            "native Humanoid");
}

}  // namespace
}  // namespace vellmark::sim
