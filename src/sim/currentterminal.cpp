// The terminal set: the rows of removed units whose bodies the world still answers for.
#include "sim/terminalactors.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/cellrecords.h"
#include "sim/death.h"
#include "sim/lifestate.h"
#include "sim/motionimport.h"
#include "sim/motions.h"
#include "sim/originaldead.h"
#include "sim/world.h"

namespace vellmark::sim {

const CurrentTerminalActor* terminalActorOf(const World& w, EntityID id) {
  for (const CurrentTerminalActor& t : w.currentTerminalActors) {
    if (t.ID == id) return &t;
  }
  return nullptr;
}

const OriginalDeadRecord* originalDeadOf(const World& w, EntityID id) {
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.ID == id) return &d;
  }
  return nullptr;
}

bool LeavesNoBody(const CurrentTerminalActor& a) {
  return a.Stage == 1 && a.HP < -600;
}

namespace {

using gofmt::errorf;

constexpr std::int32_t kGoneHealth = -10001;

// A corpse stage at the health of a body that is gone counts as gone.
std::uint8_t settledStage(const CurrentTerminalActor& a) {
  return a.Stage >= 2 && a.Stage <= 4 && a.HP == kGoneHealth ? 5 : a.Stage;
}

enum class TerminalMode : std::uint8_t { Import, Restore };

Status establishTerminalActors(World& w, std::span<const CurrentTerminalActor> given,
                               TerminalMode mode) {
  if (given.empty() || !w.currentTerminalActors.empty()) {
    return errs::fail("current terminal actor import requires a fresh terminal set");
  }
  std::vector<CurrentTerminalActor> rows(given.begin(), given.end());
  std::ranges::stable_sort(rows, {}, &CurrentTerminalActor::ID);
  if (auto err = currentTerminalActorsFault(rows, w.bounds.Width, w.bounds.Height)) {
    return errs::fail(std::move(*err));
  }
  World copy = w;
  std::vector<EntityID> retired;
  for (const CurrentTerminalActor& row : rows) {
    const std::int64_t at = indexOfEntity(copy.entities, row.ID);
    if (at >= 0) {
      Entity& e = copy.entities[static_cast<std::size_t>(at)];
      if (mode == TerminalMode::Import) {
        const bool exact = !Alive(e) && e.HP == row.HP && e.Decay == row.Stage &&
                           packedCell(e) == row.Cell && e.X >= 0 && e.X < 256 && e.Y >= 0 &&
                           e.Y < 256 && (!row.MaxHPPresent || e.MaxHP == row.MaxHP);
        if (!exact) {
          return errs::fail(
              errorf("current terminal actor %d differs from its exact ordinary body", row.ID));
        }
      } else if (e.SourceBinding.Class != 0) {
        return errs::fail(errorf("current terminal actor %d collides with a bound actor", row.ID));
      }
      e.SourceBinding = SourceBinding{};
      if (mode == TerminalMode::Restore) e.NativeBasis = NativeActorBasis{};
      retired.push_back(row.ID);
    }
    if (originalDeadOf(copy, row.ID) != nullptr) {
      return errs::fail(
          errorf("current terminal actor %d collides with a retained dead actor", row.ID));
    }
  }
  VM_TRY(const bool removed, remove(copy, retired));
  if (!removed) {
    return errs::fail("current terminal actor import could not retire exact ordinary bodies");
  }
  std::vector<CurrentTerminalActor>& set = copy.currentTerminalActors;
  if (mode == TerminalMode::Restore) {
    std::erase_if(set, [&](const CurrentTerminalActor& a) {
      return std::ranges::any_of(rows, [&](const auto& r) { return r.ID == a.ID; });
    });
  }
  for (const CurrentTerminalActor& row : rows) {
    if (!hasCurrentTerminalActor(copy, row)) {
      set.push_back(row);
      continue;
    }
    for (CurrentTerminalActor& a : set) {
      if (a.ID != row.ID) continue;
      if (row.Worn != 0) a.Worn = row.Worn;
      if (row.MaxHPPresent) {
        a.MaxHP = row.MaxHP;
        a.MaxHPPresent = true;
      }
    }
  }
  std::ranges::stable_sort(set, {}, &CurrentTerminalActor::ID);
  for (CurrentTerminalActor& a : set) a.Stage = settledStage(a);
  if (auto err = currentTerminalActorsFault(copy)) return errs::fail(std::move(*err));
  for (const CurrentTerminalActor& a : set) {
    if (indexOfEntity(copy.entities, a.ID) >= 0) {
      return errs::fail(errorf("current terminal actor %d collides with a live entity", a.ID));
    }
  }
  w = std::move(copy);
  return {};
}

// The motion's own record, the last retained dead record of its identity.
const OriginalDeadRecord* lastDeadOf(const World& w, EntityID id) {
  const OriginalDeadRecord* last = nullptr;
  for (const OriginalDeadRecord& d : w.originalDead) {
    if (d.ID == id) last = &d;
  }
  return last;
}

// The slot a cell keeps for the ground or the air; it must hold the key, and this identity
// when bound, and is bound to the identity.
bool bindSlot(SavedActorSlot& slot, std::uint32_t key, EntityID id) {
  if (slot.Key != key || (slot.Bound && slot.Entity != id)) return false;
  slot.Bound = true;
  slot.Entity = id;
  return true;
}

Status bindMotionSlots(World& w, const CurrentTerminalMotion& t, EntityID id) {
  const auto site = [] { return errs::fail("sim: invalid terminal motion cell site"); };
  for (std::size_t k = 0; k < t.Slots.size(); ++k) {
    const CurrentTerminalMotionSlot& s = t.Slots[k];
    const bool repeated = std::any_of(t.Slots.begin(), t.Slots.begin() + k, [&](const auto& o) {
      return o.Cell == s.Cell && o.Air == s.Air;
    });
    if (repeated || (!s.Motion && !s.Record) || s.Key == 0 || (!t.Detached && s.Key != t.Key)) {
      return site();
    }
    if (s.Motion) {
      SavedActorCell* cell = savedCellAt(w, s.Cell);
      if (cell == nullptr) return errs::fail("sim: terminal motion cell is absent");
      if (!bindSlot(s.Air ? cell->Air : cell->Ground, s.Key, id)) {
        return errs::fail("sim: terminal motion cell key differs");
      }
    }
    if (s.Record) {
      bool found = false;
      for (SavedCellRecord& r : w.savedCellRecords) {
        if (r.Cell != s.Cell) continue;
        found = true;
        if (!bindSlot(s.Air ? r.Air : r.Ground, s.Key, id)) {
          return errs::fail("sim: terminal record cell key differs");
        }
      }
      if (!found) return errs::fail("sim: terminal record cell is absent");
    }
  }
  return {};
}

}  // namespace

std::optional<std::vector<CurrentTerminalActor>> CurrentTerminalActors(const World& w) {
  if (w.currentTerminalActors.empty()) return std::nullopt;
  return w.currentTerminalActors;
}

bool hasCurrentTerminalActor(const World& w, const CurrentTerminalActor& row) {
  const CurrentTerminalActor* a = terminalActorOf(w, row.ID);
  return a != nullptr && a->Cell == row.Cell && a->HP == row.HP &&
         settledStage(*a) == settledStage(row) && a->MapUnitID == row.MapUnitID;
}

Status ImportCurrentTerminalActors(World& w, std::span<const CurrentTerminalActor> rows) {
  return establishTerminalActors(w, rows, TerminalMode::Import);
}

Status RestoreCurrentTerminalActors(World& w, std::span<const CurrentTerminalActor> rows) {
  return establishTerminalActors(w, rows, TerminalMode::Restore);
}

Status RetireUnboundConstructors(World& w, std::span<const EntityID> ids) {
  if (ids.empty()) return {};
  World copy = w;
  for (const EntityID id : ids) {
    const std::int64_t at = indexOfEntity(copy.entities, id);
    if (at < 0 || copy.entities[static_cast<std::size_t>(at)].SourceBinding.Class != 0) {
      return errs::fail(errorf("sim: entity %d is not an unbound constructor", id));
    }
    copy.entities[static_cast<std::size_t>(at)].NativeBasis = NativeActorBasis{};
  }
  VM_TRY(const bool removed, remove(copy, ids));
  if (!removed) return errs::fail("sim: could not retire unbound constructors");
  w = std::move(copy);
  return {};
}

Status restoreCurrentTerminalMotions(World& w, std::span<const CurrentTerminalMotion> motions) {
  if (motions.empty()) return {};
  if (!w.savedMotion) return errs::fail("sim: terminal motion has no carrier");
  // Private copies of the motions and both kinds of cell record; the world takes them at the end.
  World work;
  work.savedMotion = w.savedMotion;
  work.cellRecords = w.cellRecords;
  work.savedCellRecords = w.savedCellRecords;
  for (const CurrentTerminalMotion& t : motions) {
    const EntityID id = t.Motion.Entity;
    const SavedActorMotion& m = t.Motion;
    if (indexOfEntity(w.entities, id) >= 0 || motionFor(work, id) != nullptr || m.Current ||
        m.Active || m.Issue.empty() || t.Detached != (t.Key == 0)) {
      return errs::fail("sim: invalid terminal motion identity or mode");
    }
    const OriginalDeadRecord* dead = lastDeadOf(w, id);
    const bool exact =
        t.Detached ? dead == nullptr
                   : dead != nullptr && dead->Source.Identity == t.Key && dead->Current.Stage != 0;
    if (!exact) return errs::fail("sim: terminal motion has no exact removed actor");
    std::vector<SavedActorMotion>& list = work.savedMotion->Motions;
    list.push_back(m);
    std::ranges::stable_sort(list, {}, &SavedActorMotion::Entity);
    VM_CHECK(bindMotionSlots(work, t, id));
  }
  World check = w;
  check.savedMotion = work.savedMotion;
  check.cellRecords = work.cellRecords;
  check.savedCellRecords = work.savedCellRecords;
  if (auto err = savedMotionFault(check)) return errs::fail(std::move(*err));
  w = std::move(check);
  return {};
}

}  // namespace vellmark::sim
