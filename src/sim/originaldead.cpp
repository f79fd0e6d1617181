#include "sim/originaldead.h"

#include <algorithm>
#include <ranges>

#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/deadbodies_form.h"
#include "sim/death.h"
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

}  // namespace vellmark::sim
