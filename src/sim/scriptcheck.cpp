// Script checks: each looks at the world and writes one number into the register it owns, or
// stays silent for a reason only the trace records.
#include <algorithm>
#include <cstdlib>

#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/scripttrace.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kConstantCheck = 0x10002;
constexpr std::int32_t kHealthBelow = 0x4101;
constexpr std::int32_t kReadGlobal = 0x4102;
constexpr std::int32_t kLeftCell = 0x4105;

std::int64_t chebyshev(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  return std::max(std::llabs(x0 - x1), std::llabs(y0 - y1));
}

std::int32_t low8(std::int64_t d) {
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(d) & 0xFF);
}

bool felled(const Entity& e) {
  return e.HP == 0 && e.MaxHP > 0 && !e.Undying;
}

// The per-game unit tests of checks 5 and 8 (alive) and check 1 (member).
bool aliveTest(const World& w, const Entity& e) {
  return w.game.scriptCount == 1 ? scriptListed(e) : !scriptDead(e);
}

}  // namespace

bool scriptMemberStands(const World& w, const Entity& e) {
  return w.game.scriptCount == 1 ? scriptListed(e) : !felled(e);
}

namespace {

bool holdsItem(const World& w, const Entity& e, const ScriptCheck& c) {
  if (!c.HasItem) return false;
  const std::int64_t row = indexOfEntity(w.entities, e.ID);
  if (row < 0 || static_cast<std::size_t>(row) >= w.carried.size()) return false;
  const auto& stacks = w.carried[static_cast<std::size_t>(row)];
  return std::any_of(stacks.begin(), stacks.end(),
                     [&](const ItemStack& s) { return s.Item.Code == c.Item; });
}

// The outcome of one check: a value, or silence with its reason.
struct Outcome {
  std::optional<std::int32_t> value;
  ScriptSilence silence = 0;
  bool dispatched = true;
};

Outcome silent(ScriptSilence why, bool dispatched = true) {
  return {std::nullopt, why, dispatched};
}

Outcome wrote(std::int64_t v) {
  return {static_cast<std::int32_t>(v), 0, true};
}

Result<Outcome> common(World& w, std::int32_t index, ScriptTrace* trace, const ScriptCheck& c) {
  const auto& a = c.Args;
  switch (c.Op) {
    case 1: {
      if (!c.HasGroup) return silent(kSilenceNoGroup);
      VM_TRY(const ScriptGroup g, resolveScriptGroup(w, c.Group));
      if (g.unbound) return silent(kSilenceNotDispatched);
      if (!g.found) return wrote(0);
      std::int64_t n = 0;
      for (const std::int64_t row : g.members) {
        if (row >= 0) n += scriptMemberStands(w, w.entities[static_cast<std::size_t>(row)]) ? 1 : 0;
      }
      return wrote(n);
    }
    case 8: {
      if (!c.HasPlayer) return silent(kSilenceNoPlayer);
      std::int64_t n = 0;
      for (const Entity& e : w.entities) n += e.Owner == c.Player && aliveTest(w, e) ? 1 : 0;
      return wrote(n);
    }
    case 10: {
      if (!c.HasPlayer || !c.HasPlayer2) return silent(kSilenceNoPlayer);
      return wrote(w.relations.Byte(c.Player, c.Player2) & 3);
    }
    case 11:
    case 13:
      return silent(kSilenceNoEffect);
    case 14: {
      const std::int32_t x = a[0] & 0xFF;
      const std::int32_t y = a[1] & 0xFF;
      const bool sack = std::any_of(w.sacks.begin(), w.sacks.end(),
                                    [&](const Sack& s) { return s.X == x && s.Y == y; });
      return wrote(sack ? 1 : 0);
    }
    case 15: {
      if (!c.HasPlayer) return silent(kSilenceNoPlayer);
      std::int64_t best = 255;
      for (const Entity& e : w.entities) {
        if (e.Owner != c.Player || scriptDead(e)) continue;
        best = std::min<std::int64_t>(best, low8(chebyshev(a[1], a[2], e.X, e.Y)));
      }
      return wrote(best);
    }
    case 19:
      return wrote(registerAt(w, a[0]));
    case 21: {
      if (!c.HasStructure) return silent(kSilenceNoStructure);
      for (const Structure& s : w.structures) {
        if (s.ID == c.Structure) return wrote(static_cast<std::int16_t>(s.Field42));
      }
      return silent(kSilenceNoStructure);
    }
    case kReadGlobal:
      return wrote(globalValue(w, a[0]));
    case kConstantCheck:
      return silent(kSilenceConstant, false);
    default:
      break;
  }
  // The checks that need their unit.
  const std::optional<Entity> found = scriptEntity(w, c.Unit, c.HasUnit);
  if (c.Op == 18) {
    if (!found) return silent(kSilenceNoUnit);
    if (scriptVIPDead(*found)) {
      ++w.lost;
      if (trace) trace->VIP.push_back({index, c.Unit});
    }
    return silent(kSilenceVIP);
  }
  if (!found) return silent(kSilenceNoUnit);
  const Entity& e = *found;
  switch (c.Op) {
    case 2:
      return wrote(a[0] <= e.X && e.X <= a[2] && a[1] <= e.Y && e.Y <= a[3] ? 1 : 0);
    case 3:
      return wrote(chebyshev(a[0], a[1], e.X, e.Y) <= a[2] ? 1 : 0);
    case 4:
      if (a[0] != 6) return silent(kSilenceProperty);
      return wrote(e.HP);
    case 5:
      if (aliveTest(w, e)) return wrote(1);
      return wrote(a[1] != 0 && felled(e) ? 1 : 0);
    case 6: {
      const std::optional<Entity> other = scriptEntity(w, c.Unit2, c.HasUnit2);
      if (!other || scriptDead(e) || scriptDead(*other)) return wrote(255);
      return wrote(low8(chebyshev(e.X, e.Y, other->X, other->Y)));
    }
    case 7:
      return wrote(low8(chebyshev(a[0], a[1], e.X, e.Y)));
    case 9: {
      if (!e.HasAttackTarget || e.AttackTargetKind != 0 || e.AcquirePursuit || e.PursuitIdle) {
        return wrote(0);
      }
      const std::int64_t t = indexOfEntity(w.entities, e.AttackTarget);
      if (t < 0) return wrote(0);
      return wrote(w.entities[static_cast<std::size_t>(t)].MapUnitID);
    }
    case 12:
    case 17:
      return wrote(holdsItem(w, e, c) ? 1 : 0);
    case 16:
      if (!holdsItem(w, e, c)) return wrote(255);
      return wrote(low8(chebyshev(a[1] & 0xFF, a[2] & 0xFF, e.X, e.Y)));
    case kHealthBelow:
      return wrote(e.HP < a[0] ? 1 : 0);
    case kLeftCell: {
      if (index < 0 || static_cast<std::size_t>(index) >= w.scriptCells.size()) return wrote(0);
      ScriptCell& cell = w.scriptCells[static_cast<std::size_t>(index)];
      const bool moved = cell.Seen && (cell.X != e.X || cell.Y != e.Y);
      cell = {e.X, e.Y, true};
      return wrote(moved ? 1 : 0);
    }
    default:
      return silent(kSilenceNotDispatched, false);
  }
}

}  // namespace

bool scriptDead(const Entity& e) {
  return !Alive(e) && !Dying(e);
}

bool scriptListed(const Entity& e) {
  return Alive(e) || !(e.CorpseDecayed || e.Decay > 1);
}

bool scriptVIPDead(const Entity& e) {
  return scriptDead(e) && e.HP < -9;
}

std::optional<Entity> departedEntity(const World& w, EntityID id) {
  auto reduced = [id](std::uint16_t cell, std::int32_t hp, std::uint8_t stage) {
    Entity e;
    e.ID = id;
    e.X = cell & 0xFF;
    e.Y = cell >> 8;
    e.HP = hp;
    e.Decay = stage;
    return e;
  };
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (t.ID == id) return reduced(t.Cell, t.HP, t.Stage);
  }
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.ID == id && d.State.Stage != 0) return reduced(d.State.Cell, d.State.HP, d.State.Stage);
  }
  return std::nullopt;
}

std::optional<Entity> scriptEntity(const World& w, EntityID id, bool present) {
  if (!present) return std::nullopt;
  const std::int64_t i = indexOfEntity(w.entities, id);
  if (i >= 0) return w.entities[static_cast<std::size_t>(i)];
  return departedEntity(w, id);
}

Status runCheck(World& w, std::int32_t index, ScriptTrace* trace, const ScriptCheck& c) {
  const std::int32_t before = trace ? checkResult(w, c.Register) : 0;
  const std::uint32_t lost_before = w.lost;
  Outcome out;
  if (c.Late) {
    out = silent(kSilenceLate, false);
  } else if (const ScriptRowMaps* rows = w.game.scriptRows;
             rows != nullptr && rows->check.contains(c.Op)) {
    VM_TRY(const std::optional<std::int32_t> v, rows->check.at(c.Op)(w, c));
    out = v ? Outcome{v, 0, true} : silent(kSilenceNoUnit);
  } else if (!(w.script ? w.script->Machine() : ScriptMachine{})
                  .supportsCheck(c.Op, w.game.dialect)) {
    out = silent(kSilenceNotDispatched, false);
  } else {
    VM_TRY(out, common(w, index, trace, c));
  }
  if (out.value) writeCheckResult(w, c, *out.value);
  if (!trace) return {};
  ScriptCheckRun r{.Check = index,
                   .Op = c.Op,
                   .Register = c.Register,
                   .Dispatched = out.dispatched,
                   .Wrote = out.value.has_value(),
                   .Before = before,
                   .Value = checkResult(w, c.Register),
                   .LostBefore = lost_before,
                   .LostAfter = w.lost};
  if (!out.value) {
    r.HasSilence = true;
    r.Silence = out.silence;
    if (out.silence != kSilenceVIP && out.silence != kSilenceNoEffect &&
        out.silence != kSilenceConstant && out.silence != kSilenceProperty) {
      trace->Silent.push_back({index, c.Op, c.Register, out.silence});
    }
  }
  trace->Checks.push_back(r);
  return {};
}

}  // namespace vellmark::sim
