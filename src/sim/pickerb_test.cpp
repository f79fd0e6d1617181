#include "sim/pickerb.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sim/scratch.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

mpz_class big(std::int64_t v) {
  mpz_class r;
  mpz_set_si(r.get_mpz_t(), v);
  return r;
}

mpz_class pow2(long p) {
  mpz_class r = 1;
  mpz_mul_2exp(r.get_mpz_t(), r.get_mpz_t(), static_cast<mp_bitcnt_t>(p));
  return r;
}

// The exact quotient |n| / |d| scaled by 2^p into [2^23, 2^24) by comparing rationals, then
// rounded half to even: a method of its own, not the shifting search of the engine.
Quotient oracleQuotient(std::int64_t n, std::int64_t d) {
  if (n == 0) return {};
  mpq_class x(abs(big(n)), abs(big(d)));
  x.canonicalize();
  const mpq_class lo(pow2(23)), hi(pow2(24));
  long p = 0;
  mpq_class scaled = x;
  while (scaled < lo) scaled *= 2, ++p;
  while (scaled >= hi) scaled /= 2, --p;
  mpz_class fl;
  mpz_fdiv_q(fl.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
  const mpq_class frac = scaled - mpq_class(fl);
  const mpq_class half(1, 2);
  if (frac > half || (frac == half && mpz_odd_p(fl.get_mpz_t()))) ++fl;
  if (fl == pow2(24)) fl /= 2, --p;
  std::int64_t m = fl.get_si();
  if ((n < 0) != (d < 0)) m = -m;
  return {m, static_cast<int>(p)};
}

std::int64_t oracleCrossing(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                            std::int64_t e) {
  const Quotient q = oracleQuotient(a - c, b == d ? 1 : b - d);
  mpz_class m = big(q.significand);
  long p = q.exponent;
  if (p < 0) m *= pow2(-p), p = 0;
  mpz_class t, v, cell;
  const mpz_class num = big(a) * pow2(p) - big(b) * m;
  mpz_tdiv_q(t.get_mpz_t(), num.get_mpz_t(), pow2(p).get_mpz_t());
  const mpz_class vn = (big(e) * 256 + 128) * m + t * pow2(p);
  mpz_tdiv_q(v.get_mpz_t(), vn.get_mpz_t(), pow2(p).get_mpz_t());
  mpz_fdiv_q_2exp(cell.get_mpz_t(), v.get_mpz_t(), 8);
  return cell.get_si();
}

TEST(PickerB, QuotientsAgainstExactRationals) {
  struct Case {
    std::int64_t n, d;
  };
  const Case fixed[] = {
      {1, 3},
      {-1, 3},
      {1, -3},
      {2, 1},
      {(1 << 24) + 1, 2},  // exactly half way, the even significand kept
      {(1 << 24) + 3, 2},  // half way from an odd significand: up
      {(1 << 25) - 1, 2},  // rounds up to 2^24 and is halved
      {1, std::int64_t{1} << 41},
      {std::int64_t{1} << 41, 1},
      {255, 256},
      {-(std::int64_t{1} << 40) + 7, 3},
  };
  for (const Case& c : fixed) {
    EXPECT_EQ(singleQuotient(c.n, c.d), oracleQuotient(c.n, c.d)) << c.n << " / " << c.d;
  }
  const Quotient third = singleQuotient(1, 3);
  EXPECT_EQ(third.exponent, 25);
  EXPECT_EQ(third.significand, (std::int64_t{1} << 25) / 3 + 1);
  EXPECT_EQ(singleQuotient(0, 7), (Quotient{0, 0}));

  std::mt19937_64 rng(20261217);
  for (int i = 0; i < 20000; ++i) {
    // Magnitudes of every width up to the differences of fine coordinates on 32-bit maps.
    const int nb = static_cast<int>(rng() % 42), db = static_cast<int>(rng() % 42);
    auto magnitude = [&](int bits) {
      const std::uint64_t top = std::uint64_t{1} << bits;
      return static_cast<std::int64_t>((rng() & (top - 1)) | top);
    };
    std::int64_t n = magnitude(nb), d = magnitude(db);
    if (rng() & 1) n = -n;
    if (rng() & 1) d = -d;
    ASSERT_EQ(singleQuotient(n, d), oracleQuotient(n, d)) << n << " / " << d;
  }
}

TEST(PickerB, CrossingsAgainstExactArithmetic) {
  // A vertical line: the crossing is the pursuer's column whatever the row.
  EXPECT_EQ(pickerCrossing(8 * 256 + 128, 8 * 256 + 128, 8 * 256 + 128, 3 * 256 + 128, 7), 8);
  // The same centre: the slope's divisor is 1 and the column is the centre's.
  EXPECT_EQ(pickerCrossing(5 * 256 + 128, 5 * 256 + 128, 5 * 256 + 128, 5 * 256 + 128, 4), 5);
  // Left of the origin the cell rounds down: fine -1 is in cell -1.
  EXPECT_EQ(pickerCrossing(-1, 0, -1, 256, 0), -1);

  std::mt19937_64 rng(7);
  const std::int64_t span = std::int64_t{1} << 31;
  for (int i = 0; i < 20000; ++i) {
    // Centres of footprints of sizes 1 to 4 anywhere on a map of 32-bit cells, and a ring row
    // within 8 cells of the victim, on the side that faces the pursuer as Picker B picks it.
    auto cell = [&] {
      const bool near = (rng() % 2) == 0;
      return near ? static_cast<std::int64_t>(rng() % 64) - 32
                  : static_cast<std::int64_t>(rng() % (2 * span)) - span;
    };
    const std::int64_t vx = cell(), vy = cell();
    const std::int64_t px =
        (rng() % 3 == 0) ? cell() : vx + static_cast<std::int64_t>(rng() % 41) - 20;
    const std::int64_t py =
        (rng() % 3 == 0) ? cell() : vy + static_cast<std::int64_t>(rng() % 41) - 20;
    const std::int64_t m = 1 + static_cast<std::int64_t>(rng() % 4),
                       g = 1 + static_cast<std::int64_t>(rng() % 4);
    const std::int64_t tx = 256 * vx + 128 * m, ty = 256 * vy + 128 * m;
    const std::int64_t sx = 256 * px + 128 * g, sy = 256 * py + 128 * g;
    const std::int64_t k = 1 + static_cast<std::int64_t>(rng() % 8);
    const int side = ((bearingCode(sx - tx, sy - ty) + 2) / 4) % 4;
    std::int64_t a = tx, b = ty, c = sx, d = sy, e = vy - g - k + 1;
    if (side == 1 || side == 3) a = ty, b = tx, c = sy, d = sx;
    if (side == 1) e = vx + m + k - 1;
    if (side == 2) e = vy + m + k - 1;
    if (side == 3) e = vx - g - k + 1;
    ASSERT_EQ(pickerCrossing(a, b, c, d, e), oracleCrossing(a, b, c, d, e))
        << a << " " << b << " " << c << " " << d << " " << e;
  }
}

TEST(PickerB, BearingCodes) {
  struct Case {
    std::int64_t dx, dy;
    int code;
  };
  const Case cases[] = {
      {0, 0, 14},  {0, -5, 15},  {1, -5, 0},   {5, -5, 1},   {5, -3, 2}, {5, 0, 3},
      {5, 1, 4},   {5, 5, 6},    {1, 5, 7},    {0, 5, 8},    {-5, 5, 9}, {-5, 3, 10},
      {-5, 0, 12}, {-5, -3, 13}, {-5, -5, 14}, {-1, -5, 15},
  };
  for (const Case& c : cases) EXPECT_EQ(bearingCode(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

// A 16 x 16 world with the pursuer (identity 1) attacking the victim (identity 2), and a
// scratch labelled by hand.
struct Chase {
  World w;
  ScratchHandle s;
  Chase(Entity pursuer, Entity victim) {
    pursuer.HasAttackTarget = true;
    pursuer.AttackTarget = victim.ID;
    w = testkit::simWorld({pursuer, victim});
    s = takeScratch(std::int64_t{16} * 16);
  }
  ~Chase() { releaseRouteScratch(std::move(s)); }
  void label(std::int32_t x, std::int32_t y, std::uint64_t l) {
    const auto i = static_cast<std::uint32_t>(y * 16 + x);
    s->plane[i] = l + 1;
    s->touched.push_back(i);
  }
  std::optional<Cell> pick() {
    std::int32_t x = -1, y = -1;
    if (!pickerB(w, *s, 0, x, y)) return std::nullopt;
    return Cell{x, y};
  }
};

TEST(PickerB, ChoosesTheLowestLabelWalkingTheRingFromTheCrossing) {
  struct Label {
    std::int32_t x, y;
    std::uint64_t l;
  };
  struct Case {
    std::string name;
    Cell pursuer, victim;
    std::uint8_t victim_size;
    std::vector<Label> labels;
    std::optional<Cell> want;
  };
  const Case cases[] = {
      // Straight above: the first cell tested is under the line, on the row above the victim.
      {"crossing first", {8, 3}, {8, 8}, 1, {{8, 7, 5}, {9, 7, 5}, {7, 7, 5}}, Cell{8, 7}},
      {"walker 0 first on a tie", {8, 3}, {8, 8}, 1, {{9, 7, 3}, {7, 7, 3}, {8, 7, 4}}, Cell{9, 7}},
      {"a lower label later on the ring", {8, 3}, {8, 8}, 1, {{8, 7, 5}, {8, 9, 2}}, Cell{8, 9}},
      {"the inner ring wins over a lower outer label",
       {8, 3},
       {8, 8},
       1,
       {{9, 9, 9}, {8, 6, 0}},
       Cell{9, 9}},
      {"an outer ring when the first holds nothing", {8, 3}, {8, 8}, 1, {{10, 8, 4}}, Cell{10, 8}},
      // From the right the walk starts on the column right of the victim.
      {"side right", {14, 8}, {8, 8}, 1, {{9, 7, 1}, {9, 8, 1}, {9, 9, 1}}, Cell{9, 8}},
      {"side below", {8, 14}, {8, 8}, 1, {{8, 9, 6}}, Cell{8, 9}},
      {"same centre", {8, 8}, {8, 8}, 1, {{7, 7, 2}, {8, 7, 2}}, Cell{8, 7}},
      // A victim of size 2: ring 1 runs from column 7 to column 10.
      {"a large victim's ring", {8, 3}, {8, 8}, 2, {{10, 8, 1}, {11, 8, 0}}, Cell{10, 8}},
      {"nothing labelled", {8, 3}, {8, 8}, 1, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    Entity v = testkit::simUnit(2, c.victim.X, c.victim.Y, 2);
    v.TokenSize = c.victim_size;
    Chase ch(testkit::simUnit(1, c.pursuer.X, c.pursuer.Y), v);
    for (const Label& l : c.labels) ch.label(l.x, l.y, l.l);
    EXPECT_EQ(ch.pick(), c.want) << c.name;
  }
}

TEST(PickerB, FindsNothingWithoutAUnitVictim) {
  Chase ch(testkit::simUnit(1, 8, 3), testkit::simUnit(2, 8, 8, 2));
  ch.label(8, 7, 1);
  ASSERT_TRUE(ch.pick());
  ch.w.entities[0].AttackTargetKind = 1;
  EXPECT_FALSE(ch.pick());
  ch.w.entities[0].AttackTargetKind = 0;
  ch.w.entities[0].AttackTarget = 9;
  EXPECT_FALSE(ch.pick());
  ch.w.entities[0].AttackTarget = 2;
  ch.w.entities[0].HasAttackTarget = false;
  EXPECT_FALSE(ch.pick());
}

}  // namespace
}  // namespace vellmark::sim
