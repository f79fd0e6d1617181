// Picker B.
#include "sim/pickerb.h"

#include <bit>
#include <limits>
#include <optional>

#include "sim/movement_services.h"
#include "sim/routecore.h"
#include "sim/scratch.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using I128 = __int128;
using U128 = unsigned __int128;

int bitLength(U128 v) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  if (hi != 0) return 64 + std::bit_width(hi);
  return std::bit_width(static_cast<std::uint64_t>(v));
}

U128 magnitude(std::int64_t v) {
  // The magnitude of INT64_MIN is representable in 128 bits.
  return v < 0 ? U128(0) - static_cast<U128>(static_cast<I128>(v)) : static_cast<U128>(v);
}

// Division truncating toward zero, and by a power of two the same way.
I128 truncatePow2(I128 v, int p) {
  const I128 d = I128{1} << p;
  return v / d;
}

constexpr std::int64_t kFine = 256;

std::int32_t sizeOf(std::uint8_t token) {
  return token == 0 ? 1 : token;
}

}  // namespace

int bearingCode(std::int64_t dx, std::int64_t dy) {
  const U128 ax = magnitude(dx), ay = magnitude(dy);
  int r = 3;
  if (ay > 2 * ax) {
    r = 0;
  } else if (ay >= ax) {
    r = 1;
  } else if (ax <= 2 * ay) {
    r = 2;
  }
  if (dx > 0) return dy <= 0 ? r : 7 - r;
  return dy > 0 ? r + 8 : 15 - r;
}

Quotient singleQuotient(std::int64_t n, std::int64_t d) {
  if (n == 0) return {};
  const U128 un = magnitude(n), ud = magnitude(d);
  constexpr U128 kLow = U128{1} << 23, kHigh = U128{1} << 24;
  // Dividend and divisor for exponent p; the operands are at most 64 bits wide and p stays
  // within 24 + 64 of zero, so every shift fits in 128 bits.
  auto divide = [&](int p, U128& q, U128& rem, U128& divisor) {
    const U128 dividend = p >= 0 ? un << p : un;
    divisor = p >= 0 ? ud : ud << -p;
    q = dividend / divisor;
    rem = dividend % divisor;
  };
  int p = 23 + bitLength(ud) - bitLength(un);
  U128 q = 0, rem = 0, divisor = 1;
  divide(p, q, rem, divisor);
  while (q < kLow) divide(++p, q, rem, divisor);
  while (q >= kHigh) divide(--p, q, rem, divisor);
  if (2 * rem > divisor || (2 * rem == divisor && (q & 1) != 0)) ++q;
  if (q == kHigh) {
    q >>= 1;
    --p;
  }
  auto m = static_cast<std::int64_t>(q);
  if ((n < 0) != (d < 0)) m = -m;
  return {m, p};
}

std::int64_t pickerCrossing(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                            std::int64_t e) {
  const std::int64_t den = b == d ? 1 : b - d;
  const Quotient q = singleQuotient(a - c, den);
  I128 m = q.significand;
  int p = q.exponent;
  if (p < 0) {
    m *= I128{1} << -p;
    p = 0;
  }
  const I128 t = truncatePow2(static_cast<I128>(a) * (I128{1} << p) - static_cast<I128>(b) * m, p);
  const I128 centre = static_cast<I128>(e) * kFine + kFine / 2;
  const I128 v = truncatePow2(centre * m + t * (I128{1} << p), p);
  // An arithmetic shift: the cell rounds toward negative infinity.
  const I128 cell = v >= 0 ? v / kFine : -((-v + kFine - 1) / kFine);
  if (cell > std::numeric_limits<std::int64_t>::max())
    return std::numeric_limits<std::int64_t>::max();
  if (cell < std::numeric_limits<std::int64_t>::min())
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(cell);
}

bool pickerB(const World& w, const RouteScratch& s, std::size_t row, std::int32_t& out_x,
             std::int32_t& out_y) {
  const Entity& e = w.entities[row];
  if (!e.HasAttackTarget || e.AttackTargetKind != 0) return false;
  const std::int64_t vi = indexOfEntity(w.entities, e.AttackTarget);
  if (vi < 0) return false;
  const Entity& v = w.entities[static_cast<std::size_t>(vi)];
  const std::int64_t g = sizeOf(e.TokenSize), m = sizeOf(v.TokenSize);
  const std::int64_t sx = kFine * e.X + kFine / 2 * g, sy = kFine * e.Y + kFine / 2 * g;
  const std::int64_t tx = kFine * v.X + kFine / 2 * m, ty = kFine * v.Y + kFine / 2 * m;
  const int side = ((bearingCode(sx - tx, sy - ty) + 2) / 4) % 4;
  // Right, down, left, up.
  constexpr int kDx[4] = {1, 0, -1, 0};
  constexpr int kDy[4] = {0, 1, 0, -1};
  std::optional<Cell> kept;
  std::uint64_t kept_label = 0;
  for (std::int64_t k = 1; k <= 8 && !kept; ++k) {
    const std::int64_t top = std::int64_t{v.Y} - g - k + 1, bottom = std::int64_t{v.Y} + m + k - 1;
    const std::int64_t left = std::int64_t{v.X} - g - k + 1, right = std::int64_t{v.X} + m + k - 1;
    std::int64_t x0 = 0, y0 = 0;
    switch (side) {
      case 0:
        x0 = pickerCrossing(tx, ty, sx, sy, top), y0 = top;
        break;
      case 1:
        y0 = pickerCrossing(ty, tx, sy, sx, right), x0 = right;
        break;
      case 2:
        x0 = pickerCrossing(tx, ty, sx, sy, bottom), y0 = bottom;
        break;
      default:
        y0 = pickerCrossing(ty, tx, sy, sx, left), x0 = left;
        break;
    }
    struct Walker {
      std::int64_t x, y;
      int dir;
    } walkers[2] = {{x0, y0, side + 4}, {x0, y0, side + 6}};
    const std::int64_t steps = std::min<std::int64_t>(2 * (m + g + 2 * k) - 3, 100);
    for (std::int64_t i = 0; i < steps; ++i) {
      for (const Walker& wk : walkers) {
        if (wk.x < INT32_MIN || wk.x > INT32_MAX || wk.y < INT32_MIN || wk.y > INT32_MAX) continue;
        const auto l = detail::labelIn(s, w.bounds.Width, w.bounds.Height, e.X, e.Y, wk.x, wk.y);
        if (l && (!kept || *l < kept_label)) {
          kept = Cell{static_cast<std::int32_t>(wk.x), static_cast<std::int32_t>(wk.y)};
          kept_label = *l;
        }
      }
      for (int j = 0; j < 2; ++j) {
        Walker& wk = walkers[j];
        const int d = wk.dir % 4;
        const bool at_edge = (d == 0 && wk.x == right) || (d == 1 && wk.y == bottom) ||
                             (d == 2 && wk.x == left) || (d == 3 && wk.y == top);
        // Walker 0 turns clockwise, walker 1 the other way; both indices stay positive.
        if (at_edge) wk.dir = j == 0 ? wk.dir + 1 : wk.dir + 3;
        wk.x += kDx[wk.dir % 4];
        wk.y += kDy[wk.dir % 4];
      }
    }
  }
  if (!kept) return false;
  out_x = kept->X;
  out_y = kept->Y;
  return true;
}

}  // namespace vellmark::sim
