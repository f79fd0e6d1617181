#include "sim/regen.h"

#include <limits>

#include "exact/exact.h"
#include "sim/notyet.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::int32_t kUndyingFloor = -32768;

// Floor division and its remainder (0..divisor-1) for a positive divisor.
template <typename T>
T floorDiv(T a, T b) {
  T q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

template <typename T>
Regenerated finish(std::int32_t maximum, T total) {
  const T q = floorDiv<T>(total, 100);
  const T rem = total - q * 100;
  // A negative regeneration can sink the total past the field; it stops at the field's floor.
  const T lowest = std::numeric_limits<std::int32_t>::min();
  const T whole = q < lowest ? lowest : q;
  Regenerated out;
  out.value = static_cast<std::int32_t>(whole < maximum ? whole : T{maximum});
  out.hundredths = static_cast<std::uint8_t>(rem);
  return out;
}

template <typename T>
T phaseShare(T a, T m, std::int32_t phase, std::int32_t span) {
  const T n = span;
  const T f = phase;
  if (a >= 0 && m >= 0) {
    const T r = a % n;
    return a / n + (r * (f + 1)) / n - (r * f) / n;
  }
  return phase == span - 1 ? a : T{0};
}

bool skips(std::int32_t value, std::int32_t maximum, std::int32_t period) {
  return maximum < 1 || value >= maximum || period <= 0;
}

}  // namespace

Regenerated regenerateWide(std::int32_t value, std::int32_t maximum, std::int32_t period,
                           std::uint8_t hundredths, std::int32_t scale, std::int32_t regeneration,
                           std::int32_t multiplier, std::int32_t phase, std::int32_t span) {
  if (skips(value, maximum, period)) return {value, hundredths};
  using W = __int128;
  const W c = W{scale} * W{maximum} * (W{regeneration} + 100);
  W a = (c * W{multiplier}) / W{period};
  const W m = W{100} * W{value} + W{hundredths};
  if (span != 0) a = phaseShare<W>(a, m, phase, span);
  return finish<W>(maximum, m + a);
}

Regenerated regenerate(std::int32_t value, std::int32_t maximum, std::int32_t period,
                       std::uint8_t hundredths, std::int32_t scale, std::int32_t regeneration,
                       std::int32_t multiplier, std::int32_t phase, std::int32_t span) {
  if (skips(value, maximum, period)) return {value, hundredths};
  std::int64_t c = 0, ck = 0, total = 0;
  const std::int64_t m = std::int64_t{100} * value + hundredths;
  bool wide =
      __builtin_mul_overflow(std::int64_t{scale} * maximum, std::int64_t{regeneration} + 100, &c) ||
      __builtin_mul_overflow(c, std::int64_t{multiplier}, &ck);
  if (!wide) {
    std::int64_t a = ck / period;
    if (span != 0) {
      // The share's products stay within 64 bits for a remainder below the span.
      a = phaseShare<std::int64_t>(a, m, phase, span);
    }
    wide = __builtin_add_overflow(m, a, &total);
  }
  if (wide) {
    return regenerateWide(value, maximum, period, hundredths, scale, regeneration, multiplier,
                          phase, span);
  }
  return finish<std::int64_t>(maximum, total);
}

namespace {

void mirrorStat(Entity& e, std::size_t stat, std::int32_t value) {
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[stat] = exact::wrapUint16(value);
}

constexpr std::size_t kHealthStat = 8;
constexpr std::size_t kManaStat = 11;

}  // namespace

Status regenerateEach(World& w, std::int32_t mana_phase, std::int32_t mana_span,
                      const HealthChooser& health) {
  for (const Entity& e : w.entities) {
    if (!e.OffMap && e.CurrentProfileBasis == 1) {
      return errs::fail(detail::notAvailable("regeneration of the game's own current record"));
    }
  }
  const std::size_t count = w.entities.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entity& e = w.entities[i];
    if (e.OffMap) continue;
    const HealthTurn turn = health(e);
    if (!InLife(e, w.game.regenLife)) continue;
    const std::int32_t since =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(w.tick) - e.ActionClock.End);
    const std::int32_t k = e.ActionClock.Known && since > 80 ? 3 : 1;
    const Regenerated mana = regenerate(e.Mana, e.MaxMana, e.ManaRegenPeriod, e.ManaHundredths, 1,
                                        e.ManaRegeneration, k, mana_phase, mana_span);
    e.Mana = mana.value;
    e.ManaHundredths = mana.hundredths;
    mirrorStat(e, kManaStat, e.Mana);
    if (turn.due) {
      const Regenerated hp = regenerate(e.HP, e.MaxHP, e.HealthRegenPeriod, e.HealthHundredths, 2,
                                        e.HealthRegeneration, k, turn.phase, turn.span);
      e.HP = hp.value;
      if (e.Undying && e.HP < kUndyingFloor) e.HP = kUndyingFloor;
      e.HealthHundredths = hp.hundredths;
      mirrorStat(e, kHealthStat, e.HP);
    }
  }
  return {};
}

void regenBodyLoss(World& w) {
  for (Entity& e : w.entities) {
    if (e.OffMap || e.Decay == 0) continue;
    if (e.HP < -9 || e.HP == std::numeric_limits<std::int32_t>::min()) continue;
    e.HP -= 1;
    if (e.Undying && e.HP < kUndyingFloor) e.HP = kUndyingFloor;
    mirrorStat(e, kHealthStat, e.HP);
  }
}

Status regenPass(World& w) {
  const std::uint64_t t = w.tick;
  if (w.game.regenBodyLoss && t % 64 == 12) regenBodyLoss(w);
  if (w.smoothRegen) {
    return regenerateEach(w, static_cast<std::int32_t>((t + 3) % 16), 16, [t](const Entity& e) {
      const std::uint64_t rid = e.SourceBinding.RuntimeID;
      // Unsigned wrap keeps the residue exact: 64 divides 2^64.
      return HealthTurn{static_cast<std::int32_t>((t - 16 * rid - 13) % 64), 64, true};
    });
  }
  if (t % 16 != 12) return {};
  const std::uint64_t slot = (t / 16) % 4;
  return regenerateEach(w, 0, 0, [slot](const Entity& e) {
    return HealthTurn{0, 0, e.SourceBinding.RuntimeID % 4 == slot};
  });
}

Status regenerateActorsSmooth(World& w, std::uint32_t sub_tick, std::uint32_t full_cycles) {
  const std::uint64_t t = sub_tick;
  const std::int32_t health_phase =
      static_cast<std::int32_t>((16 * std::uint64_t{full_cycles} + (t + 1) % 16 - 14) % 64);
  return regenerateEach(w, static_cast<std::int32_t>((t + 35) % 16), 16,
                        [health_phase](const Entity&) {
                          return HealthTurn{health_phase, 64, true};
                        });
}

Status regenerateSessionPhase(World& w, std::uint32_t full_cycles) {
  const bool due = full_cycles % 4 == 0;
  return regenerateEach(w, 0, 0, [due](const Entity&) { return HealthTurn{0, 0, due}; });
}

}  // namespace vellmark::sim
