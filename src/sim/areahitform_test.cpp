#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/helpers_test.h"
#include "sim/sections_test.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

World hitWorld(std::int32_t first, std::int32_t third) {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 1, 1), testkit::simUnit(2, 3, 1), testkit::simUnit(3, 5, 1)});
  w.entities[0].AreaHitCount = first;
  w.entities[2].AreaHitCount = third;
  return w;
}

TEST(AreaHitCountForm, RoundTripsAndRefusesBadRecords) {
  const World w = hitWorld(4, -2);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ(form->front(), 141);
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.entities[0].AreaHitCount, 4);
  EXPECT_EQ(back.entities[1].AreaHitCount, 0);
  EXPECT_EQ(back.entities[2].AreaHitCount, -2);

  auto plain = MarshalBinary(hitWorld(0, 0));
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->front(), 141) << "no counts, no section";

  const Bytes inner = *plain;
  const auto record = [](std::uint32_t index, std::int32_t count) {
    Bytes b;
    detail::appendU32(b, index);
    detail::appendU32(b, static_cast<std::uint32_t>(count));
    return b;
  };
  const auto cat = [](std::vector<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    Bytes payload;
    bool ok;
  };
  const Case cases[] = {
      {"two counts", cat({record(0, 7), record(2, 1)}), true},
      {"empty", {}, false},
      {"a short record", Bytes{0, 0, 0, 0, 7, 0, 0}, false},
      {"indexes descending", cat({record(2, 1), record(0, 7)}), false},
      {"an index twice", cat({record(0, 7), record(0, 1)}), false},
      {"a zero count", record(1, 0), false},
      {"past the units", record(3, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes closed = simtest::closeSection({inner, c.payload}, 141);
    World got = hitWorld(0, 0);
    const Bytes before = *MarshalBinary(got);
    const Status s = UnmarshalBinary(got, closed);
    if (c.ok) {
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(got.entities[0].AreaHitCount, 7);
      EXPECT_EQ(got.entities[2].AreaHitCount, 1);
    } else {
      EXPECT_EQ(messageOf(s), "malformed area hit count section");
      EXPECT_EQ(*MarshalBinary(got), before);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
