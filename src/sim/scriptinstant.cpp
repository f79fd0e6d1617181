// Script instants: the actions a fired trigger runs, from the dialect's rows or the common
// catalogue. Instants report nothing: a missing reference makes them do nothing.
#include <cstdint>

#include "sim/combat.h"
#include "sim/death.h"
#include "sim/presence.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::int32_t kSetUndying = 0x4100;
constexpr std::int32_t kSetGlobal = 0x4103;
constexpr std::int32_t kAddGlobal = 0x4104;
constexpr std::int32_t kTeleport = 0x4106;

std::int64_t unitRow(const World& w, EntityID id, bool present) {
  return present ? indexOfEntity(w.entities, id) : -1;
}

std::int32_t plusWrapped(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::uint16_t power16(std::int32_t p) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::uint32_t>(p) & 0xFFFF);
  return v == 0 ? 99 : v;
}

std::uint8_t low8(std::int32_t v) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

Status groupEach(World& w, const ScriptInstant& in,
                 Status (*each)(World&, std::size_t, const ScriptInstant&)) {
  if (!in.HasGroup) return {};
  VM_TRY(const ScriptGroup g, resolveScriptGroup(w, in.Group));
  if (!g.found || g.unbound) return {};
  for (const std::int64_t row : g.members) {
    // A member that has left the unit list has no row to take off or return.
    if (row < 0) continue;
    VM_CHECK(each(w, static_cast<std::size_t>(row), in));
  }
  return {};
}

Status setFormation(World& w, const ScriptInstant& in) {
  if (!in.HasPlayer || in.Player >= std::uint32_t{kPlayerSlots}) return {};
  w.formations[in.Player] = low8(in.Args[0]);
  return {};
}

Status setRelation(World& w, const ScriptInstant& in) {
  const auto a = static_cast<std::uint32_t>(in.Args[0]);
  const auto b = static_cast<std::uint32_t>(in.Args[1]);
  if (!relationSlot(a) || !relationSlot(b)) return {};
  const std::uint8_t old = w.relations.Byte(a, b);
  w.relations.Set(a, b, low8((old & ~3) + in.Args[2]));
  return {};
}

Status giveGold(World& w, CastObservation* observer, const ScriptInstant& in) {
  if (!in.HasPlayer || in.Player >= std::uint32_t{kPlayerSlots}) return {};
  std::uint32_t& purse = w.purses[in.Player];
  const std::uint32_t before = purse;
  // The purse wraps as an unsigned 32-bit number, as the game's own does.
  purse += static_cast<std::uint32_t>(in.Args[0]);
  if (observer) observer->purseCredits.push_back({in.Player, before, purse});
  return {};
}

Status castAtCell(World& w, const ScriptInstant& in) {
  const auto& a = in.Args;
  w.casts.push_back({.FromX = low8(a[0]),
                     .FromY = low8(a[1]),
                     .ToX = low8(a[2]),
                     .ToY = low8(a[3]),
                     .Spell = low8(a[4]),
                     .Power = power16(a[5])});
  return {};
}

Status setStructureValue(World& w, const ScriptInstant& in) {
  if (!in.HasStructure) return {};
  for (Structure& s : w.structures) {
    if (s.ID == in.Structure) {
      s.Field42 = static_cast<std::uint16_t>(static_cast<std::uint32_t>(in.Args[0]) & 0xFFFF);
      return {};
    }
  }
  return {};
}

Status setUnitEffectTime(World& w, std::size_t row, const ScriptInstant& in) {
  const EntityID id = w.entities[row].ID;
  const auto time = static_cast<std::uint16_t>(static_cast<std::uint32_t>(in.Args[1]) & 0xFFFF);
  for (AttachedEffect& e : w.attached) {
    // The spell's low byte is compared with the whole argument, as the game does.
    if (e.Target == id && (e.Spell & 0xFF) == in.Args[0]) e.Remaining = time;
  }
  return {};
}

Status offMapEach(World& w, std::size_t row, const ScriptInstant&) {
  takeOffMap(w, row);
  return {};
}

Status onMapEach(World& w, std::size_t row, const ScriptInstant&) {
  returnToMap(w, row);
  return {};
}

Status handOverEach(World& w, std::size_t row, const ScriptInstant& in) {
  if (!in.HasPlayer) return {};
  return handOver(w, row, in.Player);
}

Status unitInstant(World& w, CastObservation* observer, const ScriptInstant& in) {
  const std::int64_t i = unitRow(w, in.Unit, in.HasUnit);
  if (i < 0) return {};
  const auto row = static_cast<std::size_t>(i);
  switch (in.Op) {
    case 16:
      return offMapEach(w, row, in);
    case 17:
      return onMapEach(w, row, in);
    case 18: {
      const std::int64_t j = unitRow(w, in.Unit2, in.HasUnit2);
      if (j < 0 || j == i) return {};
      const std::int32_t x = w.entities[row].X;
      const std::int32_t y = w.entities[row].Y;
      takeOffMap(w, row);
      placeNear(w, static_cast<std::size_t>(j), x, y);
      return {};
    }
    case 19:
      return handOverEach(w, row, in);
    case 20:
      return dropScriptItems(w, row);
    case 28: {
      const std::int64_t j = unitRow(w, in.Unit2, in.HasUnit2);
      if (j < 0 || j == i) return {};
      return giveAllItems(w, row, static_cast<std::size_t>(j));
    }
    case 30:
      return setUnitEffectTime(w, row, in);
    case 34:
      return setUnitProperty(w, row, in.Args[0], in.Args[1]);
    case kSetUndying:
      return setUndying(w, row, in.Args[0] != 0);
    default:
      (void)observer;
      return {};
  }
}

}  // namespace

Status setUnitProperty(World& w, std::size_t row, std::int32_t property, std::int32_t value) {
  const auto v16 = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFF);
  Entity& e = w.entities[row];
  switch (property) {
    case 6: {
      const std::int32_t before = e.HP;
      e.HP = static_cast<std::int16_t>(v16);
      if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = v16;
      observeLoss(w, row, before);
      if (e.HP <= 0) return clearFelled(w, row);
      return restoreAfterHealthGain(w, row, before);
    }
    case 15:
      e.Defence = v16;
      return {};
    case 16:
      e.Absorption = v16;
      return {};
    default:
      return {};
  }
}

Status runInstantObserved(World& w, CastObservation* observer, const ScriptInstant& in) {
  // 1.
  if (const ScriptRowMaps* rows = w.game.scriptRows;
      rows != nullptr && rows->instant.contains(in.Op)) {
    return rows->instant.at(in.Op)(w, observer, in);
  }
  // 2.
  if (!scriptInstantRuns(w, in)) return {};
  // 3.
  const auto& a = in.Args;
  switch (in.Op) {
    case 3:
      setRegisterAt(w, a[0], a[1]);
      return {};
    case 4:
      ++w.won;
      return {};
    case 5:
      ++w.lost;
      return {};
    case 6:
      return cmdGroupOrder(w, in);
    case 7:
      return setFormation(w, in);
    case 8:
      setRegisterAt(w, a[0], plusWrapped(registerAt(w, a[0]), 1));
      return {};
    case 10:
      return setRelation(w, in);
    case 12:
      return giveScriptItem(w, observer, in);
    case 13:
      return destroyScriptItem(w, in);
    case 21:
      return castAtCell(w, in);
    case 22:
      return groupEach(w, in, handOverEach);
    case 23:
      return giveGold(w, observer, in);
    case 24:
      return castAtUnit(w, in);
    case 25:
      return setCellTail(w, in);
    case 26:
      return setStructureValue(w, in);
    case 29:
      return setCellEffectTime(w, a[0], a[1], a[2], a[3]);
    case 32:
      return groupEach(w, in, offMapEach);
    case 33:
      return groupEach(w, in, onMapEach);
    case kSetGlobal:
      setGlobal(w, a[0], a[1]);
      return {};
    case kAddGlobal:
      setGlobal(w, a[0], plusWrapped(globalValue(w, a[0]), a[1]));
      return {};
    case kTeleport:
      return teleportCellOccupants(w, observer, a[0], a[1], a[2], a[3]);
    default:
      return unitInstant(w, observer, in);
  }
}

Status castAtUnit(World& w, const ScriptInstant& in) {
  if (!in.HasUnit) return {};
  const auto& a = in.Args;
  const std::uint8_t spell = low8(a[2]);
  if (const std::int64_t i = indexOfEntity(w.entities, in.Unit); i >= 0) {
    VM_TRY(const bool targetable, spellIDTargetable(w, static_cast<std::size_t>(i), spell));
    if (!targetable) return {};
  }
  w.casts.push_back({.FromX = low8(a[0]),
                     .FromY = low8(a[1]),
                     .Spell = spell,
                     .Power = power16(a[3]),
                     .Target = in.Unit,
                     .AtUnit = true});
  return {};
}

}  // namespace vellmark::sim
