#include "sim/actionclock.h"

#include <algorithm>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/casting.h"
#include "sim/savedstate.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The relax time that draws no random number, and the charge time that counts at least 8.
std::int64_t relaxTime(const Entity& e) {
  return exact::clamp<std::int32_t>(e.AttackRelax, 0, 255);
}
std::int64_t chargeTime(const Entity& e) {
  return exact::clamp<std::int32_t>(e.AttackCharge, 8, 255);
}

struct Stamp {
  std::int64_t length = 0;
  bool stamp = false;
};

// Row 0: the first game stamps a charged book cast and a turned scroll cast with the whole
// action; row 1: the second game stamps payment admission and the scroll charge, ending now.
Stamp firstGameStamp(const World& w, std::size_t index, std::uint8_t moment) {
  if (moment != 0 && moment != 1) return {};
  const Entity& e = w.entities[index];
  return {relaxTime(e) + chargeTime(e) + e.TurnRemaining, true};
}
Stamp secondGameStamp(const World&, std::size_t, std::uint8_t moment) {
  return {0, moment == 2 || moment == 3};
}
using StampFn = Stamp (*)(const World&, std::size_t, std::uint8_t);
constexpr StampFn kCastStamp[2] = {firstGameStamp, secondGameStamp};

void setClock(const World& w, Entity& e, std::int64_t length) {
  e.ActionClock.Known = true;
  e.ActionClock.End = exact::wrapUint32(static_cast<std::int64_t>(w.tick) + length);
}

constexpr std::size_t kFooterFloor = 38;

}  // namespace

bool regenerates(const Entity& e) {
  return e.HealthRegenPeriod != 0 || e.ManaRegenPeriod != 0;
}

void startSpellAction(World& w, std::size_t index, std::uint8_t moment) {
  if (index >= w.entities.size()) return;
  const Stamp s = kCastStamp[w.game.castStamp == 1 ? 1 : 0](w, index, moment);
  Entity& e = w.entities[index];
  if (s.stamp && regenerates(e)) setClock(w, e, s.length);
}

void initializeActionClocks(World& w) {
  for (std::size_t i = 0, n = w.entities.size(); i < n; ++i) {
    Entity& e = w.entities[i];
    if (e.ActionClock.Known || !Alive(e)) continue;
    std::int64_t len = std::max<std::int64_t>({e.Transit, e.TurnRemaining, e.CastWait});
    const std::int64_t relax = std::max<std::int32_t>(e.AttackRelax, 0);
    switch (e.AttackPhase) {
      case 1:
      case 3:
        len = std::max(len, std::int64_t{e.AttackCountdown} + relax);
        break;
      case 2:
        len = std::max<std::int64_t>(len, e.AttackCountdown);
        break;
      default:
        break;
    }
    if (const BookCast* book = bookCastOf(w, e.ID)) {
      if (book->Phase == 1) {
        len = std::max(len, relaxTime(e) + e.TurnRemaining + book->Remaining);
      } else if (book->Phase == 2) {
        len = std::max<std::int64_t>(len, book->Remaining);
      }
    }
    if (const ScrollCast* scroll = unqueuedScrollOf(w, e.ID); scroll && scroll->Started) {
      len = std::max(len, relaxTime(e) + e.TurnRemaining + scroll->Remaining);
    }
    if (auto motion = motionClockSpan(w, e.ID)) len = std::max(len, *motion);
    if (regenerates(e)) setClock(w, e, len);
  }
}

void appendActionClocks(const World& w, bytesio::Writer& out) {
  std::uint32_t span = 0;
  for (const auto& e : w.entities) {
    if (!e.ActionClock.Known) continue;
    out.u32(e.ID);
    out.u32(e.ActionClock.End);
    span += 8;
  }
  out.u32(span);
}

Result<SplitClocks> splitActionClocks(bytesio::ByteSpan form) {
  if (form.size() < kFooterFloor) return errs::fail("sim: truncated action clock footer");
  const std::uint64_t span = bytesio::le32(form.data() + form.size() - 4);
  const std::uint64_t actors = bytesio::le32(form.data() + 25);
  if (span % 8 != 0 || span > form.size() - kFooterFloor || span / 8 > actors) {
    return errs::fail("sim: action clock span exceeds actors or payload");
  }
  const std::size_t start = form.size() - 4 - span;
  SplitClocks out;
  out.records.reserve(span / 8);
  for (std::size_t p = start; p < form.size() - 4; p += 8) {
    const ActionClockRecord r{bytesio::le32(form.data() + p), bytesio::le32(form.data() + p + 4)};
    if (!out.records.empty() && r.id <= out.records.back().id) {
      return errs::fail("sim: action clock IDs are not strictly ordered");
    }
    out.records.push_back(r);
  }
  out.rest = form.first(start);
  return out;
}

Status applyActionClocks(std::span<Entity> units, std::span<const ActionClockRecord> records) {
  for (const auto& r : records) {
    const std::int64_t i = indexOfEntity(units, r.id);
    if (i < 0) return errs::fail(gofmt::errorf("sim: action clock names missing actor %d", r.id));
    units[static_cast<std::size_t>(i)].ActionClock = {true, r.end};
  }
  return {};
}

}  // namespace vellmark::sim
