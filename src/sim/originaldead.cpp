#include "sim/originaldead.h"

#include <algorithm>
#include <ranges>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/deadbodies_form.h"
#include "sim/death.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/motions.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// Health and stage of a body that is gone.
constexpr std::int16_t kGoneHealth = -10001;
constexpr std::uint8_t kGoneStage = 5;
// Below this health a removed unit without a game binding leaves a terminal row.
constexpr std::int32_t kTerminalHealth = -600;
constexpr std::uint8_t kCentre = 128;

void makeGone(DeadState& s) {
  s.Stage = kGoneStage;
  s.HP = kGoneHealth;
  s.RuntimeID = 0;
}

std::uint16_t wornMask(const World& w, std::size_t row) {
  std::uint16_t mask = 0;
  if (row >= w.equipment.size()) return mask;
  for (std::size_t k = 0; k < w.equipment[row].size(); ++k) {
    if (!Empty(w.equipment[row][k])) mask = static_cast<std::uint16_t>(mask | (1u << k));
  }
  return mask;
}

}  // namespace

std::uint16_t packedCell(const Entity& e) {
  return exact::wrapUint16(std::int64_t{e.Y} * 256 + e.X);
}

Status decayHeldDead(World& w, bool due) {
  for (OriginalDeadRecord& d : w.originalDead) {
    DeadState& now = d.Current;
    if (d.Source.MapUnitID != 0 || now.Stage < 2 || now.Stage > 4) continue;
    const DeadState before = now;
    if (due) now.HP = exact::wrapInt16(std::int64_t{now.HP} - 1);
    const DecayStage s = decayStageOf(now.HP);
    if (s == kGoneStage) {
      makeGone(now);
    } else {
      now.Stage = std::max<std::uint8_t>(now.Stage, s);
    }
    if (now.HP != before.HP || now.Stage != before.Stage) {
      d.State.HP = now.HP;
      d.State.Stage = now.Stage;
      d.State.RuntimeID = now.RuntimeID;
    }
  }
  return {};
}

Status updateOriginalDead(World& w, const Entity& e) {
  for (OriginalDeadRecord& d : w.originalDead) {
    if (d.ID != e.ID || d.Current.Stage != 0 || d.Source.MapUnitID == 0) continue;
    d.State.HP = exact::wrapInt16(e.HP);
    d.State.Stage = e.Decay;
  }
  return {};
}

void retireOriginalDead(World& w, std::size_t row) {
  const Entity& e = w.entities[row];
  bool recorded = false;
  for (OriginalDeadRecord& d : w.originalDead) {
    if (d.ID != e.ID) continue;
    recorded = true;
    if (d.Current.Stage != 0) continue;
    d.Current = d.State;
    d.Current.Cell = packedCell(e);
    d.Source.MaxHP = e.MaxHP;
    d.Source.MaxHPPresent = true;
    makeGone(d.Current);
    if (d.Source.MapUnitID != 0) d.State = d.Current;
  }
  if (recorded) return;
  const SourceBinding& b = e.SourceBinding;
  if (b.Class != 0 && b.Identity != 0) {
    OriginalDeadRecord d{.ID = e.ID};
    d.Source.Identity = b.Identity;
    d.Source.ArchiveIndex = b.ArchiveIndex;
    d.Source.Class = b.Class;
    d.Source.OwnerKey = b.GroupOwnerKey;
    d.Source.MapUnitID = e.MapUnitID;
    d.Source.MaxHP = e.MaxHP;
    d.Source.MaxHPPresent = true;
    d.Source.ContainerPresent = e.ActorLoad.ContainerPresent;
    d.Source.ContainerTail = {e.ActorLoad.InsertIndex,
                              static_cast<std::uint32_t>(e.ActorLoad.Accumulator)};
    const auto refs = bodyReferences(e);
    d.Source.References = {refs[0], refs[1], 0, refs[2], 0};
    d.State = {.Cell = packedCell(e), .FineX = kCentre, .FineY = kCentre};
    makeGone(d.State);
    d.Current = d.State;
    if (SavedActorMotion* m = motionFor(w, e.ID)) {
      d.Source.TerrainKey = m->Position.TerrainKey;
      if (!(e.Decay >= 2 && e.HP < kTerminalHealth)) {
        m->Position.Cell = packedCell(e);
        m->Position.PackedCell = packedCell(e);
        m->Position.FineX = kCentre;
        m->Position.FineY = kCentre;
      }
    }
    w.originalDead.push_back(d);
    return;
  }
  if (b.Class == 0 && e.HP < kTerminalHealth) {
    w.currentTerminalActors.push_back({.ID = e.ID,
                                       .Cell = packedCell(e),
                                       .HP = e.HP,
                                       .Stage = e.Decay,
                                       .MapUnitID = e.MapUnitID,
                                       .Worn = wornMask(w, row),
                                       .MaxHP = e.MaxHP,
                                       .MaxHPPresent = true});
    std::ranges::stable_sort(w.currentTerminalActors, {}, &CurrentTerminalActor::ID);
  }
}

namespace {

bool weaponBlank(const DeadWeapon& h) {
  DeadWeapon blank;
  blank.Present = h.Present;
  return h == blank;
}

}  // namespace

std::optional<Error> deadSourceFault(std::int32_t width, std::int32_t height,
                                     const OriginalDeadRecord& d) {
  const OriginalDeadSource& s = d.Source;
  if (!s.MaxHPPresent && s.MaxHP != 0) {
    return Error("absent original dead maximum health carries state");
  }
  const bool archived = s.Class >= 1 && s.Class <= 3;
  const bool generated = s.Class == 4 || s.Class == 5;
  if (s.Identity == 0 || !(archived || generated) || (archived && s.ArchiveIndex == 0) ||
      (generated && (s.ArchiveIndex != 0 || d.State.Stage != kGoneStage))) {
    return Error("invalid original dead identity/class");
  }
  if (!s.ContainerPresent && s.ContainerTail != std::array<std::uint32_t, 2>{}) {
    return Error("absent original dead container carries tail");
  }
  const DeadWeapon& h = d.HeldWeapon;
  if (!h.Present && !weaponBlank(h)) return Error("absent original dead weapon carries state");
  if (h.Present &&
      !(s.Class == 1 && d.State.Stage == kGoneStage && h.Identity != 0 && h.ArchiveIndex != 0 &&
        h.Identity != s.Identity && h.ArchiveIndex != s.ArchiveIndex)) {
    return Error("unsupported original dead held-Weapon binding");
  }
  return deadStateFaultWithPosition(d.State, width, height, s.MapUnitID != 0);
}

std::optional<Error> deadStateFaultWithPosition(const DeadState& s, std::int32_t width,
                                                std::int32_t height, bool map_bound) {
  const bool corpse = s.Stage >= 2 && s.Stage <= 4 && s.RuntimeID != 0 && s.HP >= -600;
  const bool gone = s.Stage == kGoneStage && s.RuntimeID == 0 && s.HP < -10000;
  const bool placed = map_bound || (s.FineX == kCentre && s.FineY == kCentre);
  const bool inside = (s.Cell & 0xFF) < width && (s.Cell >> 8) < height;
  if (s.Timer == 0 && s.HP < -9 && (corpse || gone) && placed && inside) return std::nullopt;
  return gofmt::errorf(
      "unsupported late-dead state: stage %d HP %d timer %d runtime %d cell %#x fine %d,%d",
      s.Stage, s.HP, s.Timer, s.RuntimeID, s.Cell, s.FineX, s.FineY);
}

bool validHeldDeadContinuation(const DeadState& source, const DeadState& current) {
  if (source.Stage == kGoneStage || source == current) return source == current;
  if (current.Cell != source.Cell || current.FineX != source.FineX ||
      current.FineY != source.FineY || current.Timer != source.Timer || current.HP > source.HP ||
      current.Stage < source.Stage) {
    return false;
  }
  if (current.Stage == kGoneStage) return current.HP == kGoneHealth && current.RuntimeID == 0;
  if (current.RuntimeID != source.RuntimeID) return false;
  if (current.Stage == std::max(source.Stage, decayStageOf(current.HP))) return true;
  if (current.HP < kTerminalHealth) return false;
  return current.Stage == std::max(source.Stage, decayStageOf(std::int64_t{current.HP} - 1));
}

std::vector<OriginalDeadRecord> OriginalDeadActors(const World& w) {
  std::vector<OriginalDeadRecord> out = w.originalDead;
  for (OriginalDeadRecord& d : out) {
    if (d.Current.Stage != 0) continue;
    const std::int64_t row = indexOfEntity(w.entities, d.ID);
    if (row < 0) continue;
    const Entity& e = w.entities[static_cast<std::size_t>(row)];
    d.Current = d.State;
    d.Current.HP = exact::wrapInt16(e.HP);
    d.Current.Stage = e.Decay;
    d.Current.Cell = packedCell(e);
    d.Source.MaxHP = e.MaxHP;
    d.Source.MaxHPPresent = true;
  }
  return out;
}

bool originalCorpseEntity(const World& w, EntityID id) {
  return indexOfEntity(w.entities, id) >= 0 &&
         std::ranges::any_of(w.originalDead, [&](const OriginalDeadRecord& d) {
           return d.ID == id && d.Current.Stage == 0;
         });
}

std::pair<EntityID, bool> NextEntityID(const World& w) {
  const std::uint64_t next = creationFloor(w);
  if (next >= (std::uint64_t{1} << 32)) return {0, false};
  return {static_cast<EntityID>(next), true};
}

bool DeadBindings::addActor(EntityID id, const OriginalDeadSource& s) {
  const auto seen = [](const auto& list, auto v) {
    return std::ranges::find(list, v) != list.end();
  };
  if (seen(ids, id) || seen(identities, s.Identity) ||
      (s.ArchiveIndex != 0 && seen(archives, s.ArchiveIndex)) ||
      (s.MapUnitID != 0 && seen(map_units, s.MapUnitID))) {
    return false;
  }
  ids.push_back(id);
  identities.push_back(s.Identity);
  if (s.ArchiveIndex != 0) archives.push_back(s.ArchiveIndex);
  if (s.MapUnitID != 0) map_units.push_back(s.MapUnitID);
  return true;
}

bool DeadBindings::addWeapon(const DeadWeapon& h) {
  if (std::ranges::find(identities, h.Identity) != identities.end() ||
      std::ranges::find(archives, h.ArchiveIndex) != archives.end()) {
    return false;
  }
  identities.push_back(h.Identity);
  archives.push_back(h.ArchiveIndex);
  return true;
}

bool DeadBindings::hasID(EntityID id) const {
  return std::ranges::find(ids, id) != ids.end();
}

namespace {

using gofmt::errorf;

// The checks of the import, run before anything changes.
Status importFault(const World& w, std::span<const OriginalDeadActor> actors,
                   std::span<const EntityID> current_dead) {
  DeadBindings taken;
  for (const OriginalDeadActor& a : actors) {
    const OriginalDeadRecord d{
        .ID = a.ID, .Source = a.Source, .State = a.State, .HeldWeapon = a.HeldWeapon};
    if (auto err = deadSourceFault(w.bounds.Width, w.bounds.Height, d)) {
      return errs::fail(std::move(*err));
    }
    const OriginalDeadSource& s = a.Source;
    if (!taken.addActor(a.ID, s)) {
      return errs::fail(errorf("ambiguous original dead actor %d", a.ID));
    }
    if (a.HeldWeapon.Present && !taken.addWeapon(a.HeldWeapon)) {
      return errs::fail("ambiguous original dead held-Weapon identity");
    }
    const std::int64_t at = indexOfEntity(w.entities, a.ID);
    const Entity* e = at < 0 ? nullptr : &w.entities[static_cast<std::size_t>(at)];
    if (std::ranges::find(current_dead, a.ID) != current_dead.end()) {
      if (e == nullptr || Alive(*e) || e->OffMap || s.MapUnitID == 0 ||
          a.State.Stage == kGoneStage) {
        return errs::fail(errorf("current dead actor %d has no exact existing body", a.ID));
      }
      if (e->MapUnitID != s.MapUnitID || exact::wrapInt16(e->HP) != a.State.HP ||
          e->X != (a.State.Cell & 0xFF) || e->Y != (a.State.Cell >> 8)) {
        return errs::fail(errorf("current dead actor %d differs from its ordinary body", a.ID));
      }
    } else if (s.MapUnitID == 0) {
      if (e != nullptr) {
        return errs::fail(errorf("original dead actor %d collides with a live entity", a.ID));
      }
    } else {
      if (e == nullptr || e->OffMap || e->MapUnitID != s.MapUnitID) {
        return errs::fail(errorf("original dead actor %d has no unique map binding", a.ID));
      }
      const auto row = static_cast<std::size_t>(at);
      const bool registered =
          (row < w.carried.size() &&
           std::ranges::any_of(w.carried[row],
                               [](const auto& st) { return st.Item.ObjectID != 0; })) ||
          (row < w.equipment.size() &&
           std::ranges::any_of(w.equipment[row], [](const auto& i) { return i.ObjectID != 0; }));
      if (registered) {
        return errs::fail("original dead import cannot replace bound object ownership");
      }
    }
  }
  for (const EntityID id : current_dead) {
    if (!taken.hasID(id))
      return errs::fail(errorf("current dead actor %d has no retained row", id));
  }
  return {};
}

// A map unit of the save's dead list: it lies where the save says, stripped of what it held.
Status layMapCorpse(World& w, std::size_t row, const OriginalDeadActor& a) {
  Entity& e = w.entities[row];
  e.X = a.State.Cell & 0xFF;
  e.Y = a.State.Cell >> 8;
  e.HP = a.State.HP;
  e.Decay = std::min<std::uint8_t>(a.State.Stage, 4);
  e.Dwell = 0;
  e.CorpseDecayed = true;
  if (a.Source.MaxHPPresent) e.MaxHP = a.Source.MaxHP;
  VM_CHECK(clearFelled(w, row));
  Entity& body = w.entities[row];
  body.KillCreditSource = 0;
  body.HasKillCredit = false;
  body.SuppressCorpseLoot = true;
  body.GoldChance = 0;
  body.TreasureMin = 0;
  body.TreasureMax = 0;
  body.DeathItem = DeathItemRoll{};
  if (row < w.carried.size()) w.carried[row].clear();
  if (row < w.equipment.size()) w.equipment[row] = WornSlots{};
  if (body.WeaponSpellSource == 1) {
    body.WeaponSpell = 0;
    body.WeaponSpellLevel = 0;
    body.WeaponSpellSource = 0;
  }
  recomputeLoad(w, row);
  return clearInvalidTargetReferences(w, w.entities[row].ID);
}

}  // namespace

Status ImportOriginalDeadActors(World* w, std::span<const OriginalDeadActor> actors,
                                std::span<const EntityID> current_dead) {
  if (w == nullptr || !w->originalDead.empty()) {
    return errs::fail("original dead import requires a fresh world");
  }
  std::vector<OriginalDeadActor> list(actors.begin(), actors.end());
  for (OriginalDeadActor& a : list) {
    DeadState& s = a.State;
    if (s.Stage >= 2 && s.Stage <= 4 && s.HP == kGoneHealth) {
      s.Stage = kGoneStage;
      s.RuntimeID = 0;
    }
  }
  const bool constructed = groupsStillConstructed(*w);
  std::vector<EntityID> dead_list(current_dead.begin(), current_dead.end());
  std::ranges::sort(dead_list);
  if (std::ranges::adjacent_find(dead_list) != dead_list.end()) {
    return errs::fail("repeated current dead actor binding");
  }
  VM_CHECK(importFault(*w, list, current_dead));
  World copy = *w;
  std::vector<EntityID> retired;
  for (const OriginalDeadActor& a : list) {
    OriginalDeadRecord d{
        .ID = a.ID, .Source = a.Source, .State = a.State, .HeldWeapon = a.HeldWeapon};
    const std::int64_t at = indexOfEntity(copy.entities, a.ID);
    if (std::ranges::binary_search(dead_list, a.ID)) {
      Entity& e = copy.entities[static_cast<std::size_t>(at)];
      e.Decay = a.State.Stage;
      e.Dwell = 0;
      e.CorpseDecayed = true;
      e.SuppressCorpseLoot = true;
      if (a.Source.MaxHPPresent) e.MaxHP = a.Source.MaxHP;
    } else if (a.Source.MapUnitID != 0) {
      const auto row = static_cast<std::size_t>(at);
      VM_CHECK(layMapCorpse(copy, row, a));
      if (a.State.Stage == kGoneStage) {
        d.Current = a.State;
        copy.entities[row].NativeBasis = NativeActorBasis{};
        retired.push_back(a.ID);
      }
    } else {
      d.Current = a.State;
    }
    copy.originalDead.push_back(std::move(d));
  }
  if (!retired.empty()) {
    VM_TRY(const bool removed, remove(copy, retired));
    if (!removed) return errs::fail("sim: could not retire imported dead actors");
  }
  if (constructed && copy.savedGroups && copy.savedGroups->fresh) {
    VM_TRY(SavedGroupState rebuilt, constructedGroups(copy, copy.savedGroups->native));
    copy.savedGroups = std::move(rebuilt);
  }
  *w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
