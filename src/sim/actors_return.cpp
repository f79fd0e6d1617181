// Units leaving and coming back: a fallen hero brought back by the player (taken out of the world
// and created anew, alive, next to a return cell, with a tenth of its skill experience lost) and
// its pools filled afterwards; and the survivors a player carries out of a mission, healed and
// with nothing left running.
#include <algorithm>
#include <limits>

#include "gofmt/gofmt.h"

#include "exact/exact.h"
#include "sim/actors.h"
#include "sim/attack.h"
#include "sim/casting.h"
#include "sim/deadpool.h"
#include "sim/death.h"
#include "sim/lifestate.h"
#include "sim/notyet.h"
#include "sim/occupancy.h"
#include "sim/presence.h"
#include "sim/skills.h"
#include "sim/turn.h"
#include "sim/walk.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kScalarSkillSum = 13;

// Health at the maximum; an undying unit's maximum may lie below the health field's floor.
std::int32_t fullHealth(const Entity& e) {
  if (!e.Undying) return e.MaxHP;
  return std::max<std::int32_t>(e.MaxHP, std::numeric_limits<std::int16_t>::min());
}

// Health at the maximum, with the game-form record's health word following.
void fillHealth(Entity& e) {
  e.HP = fullHealth(e);
  // The game-form record keeps health and mana in its stat words 8 and 11.
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
}

void fillPools(Entity& e) {
  fillHealth(e);
  e.Mana = e.MaxMana;
  if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[11] = exact::wrapUint16(e.Mana);
}

// The human kinds, the units that go home with a player.
bool boundaryOf(const Entity& e, std::uint32_t slot) {
  return e.Owner == slot && e.TypeID >= 33 && e.TypeID <= 63;
}

void insertAscending(std::vector<EntityID>& ids, EntityID id) {
  ids.insert(std::upper_bound(ids.begin(), ids.end(), id), id);
}

// The fallen unit at `row` made ready to stand again, in place.
Status prepareReturn(World& w, std::size_t row) {
  Entity& e = w.entities[row];
  e.Decay = 0;
  e.CorpseDecayed = false;
  e.Dwell = 0;
  e.deadRank = 0;
  e.HeldOrder = {};
  e.CommandGroup = 0;
  // A unit's defence was halved when it fell.
  e.Defence = exact::mulWrap32(e.Defence, 2);
  std::int64_t sum = 0;
  for (std::int32_t s = 1; s <= 5; ++s) {
    std::int32_t& xp = w.entities[row].SkillXP[static_cast<std::size_t>(s)];
    xp = static_cast<std::int32_t>(std::int64_t{xp} * 9 / 10);
    sum += xp;
    writeTrainedSkill(w, row, s, heldLevel(w, xp));
  }
  NativeActorBasis& b = w.entities[row].NativeBasis;
  if (b.ScalarsPresent && (b.ScalarKnown >> kScalarSkillSum & 1) != 0) {
    b.Scalars[kScalarSkillSum] = exact::wrapInt32(sum);
  }
  VM_CHECK(RefreshBook(w, row));
  Entity& r = w.entities[row];
  r.HP = fullHealth(r);
  r.Mana = r.MaxMana;
  return {};
}

}  // namespace

Status returnHero(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  if (row >= w.entities.size()) return {};
  {
    const Entity& e = w.entities[row];
    if (Alive(e) || !e.CorpseDecayed || e.ActorLoad.Source.Class != 0) return {};
  }
  const std::optional<Cell> cell = nearestOpenCell(w, row, x, y);
  if (!cell) return {};
  // On a working copy: a hero that cannot be created anew stays as it fell. Refusals are not
  // reported; a service that is not built yet is.
  const auto refused = [](const Error& err) -> Status {
    if (errs::is(err, detail::ErrNotAvailable)) return errs::fail(err);
    return {};
  };
  World copy = w;
  if (Status s = prepareReturn(copy, row); !s) return refused(s.error());
  const Entity hero = copy.entities[row];
  const std::vector<ItemStack> stacks =
      row < copy.carried.size() ? copy.carried[row] : std::vector<ItemStack>{};
  const WornSlots worn = row < copy.equipment.size() ? copy.equipment[row] : WornSlots{};
  const EntityID id = hero.ID;
  const bool was_implicit = !copy.actorTraversal;
  const Result<bool> removed = remove(copy, std::span<const EntityID>(&id, 1));
  if (!removed) return refused(removed.error());
  if (!*removed) return {};
  // The removal leaves the order of the others as it was.
  settleTraversal(copy, was_implicit);
  takePooledDead(copy, id);
  const ActorCreationProfile profile{.reuse = id, .keepsID = true};
  const Result<EntityID> created =
      createActor(copy, stacks, cell->X, cell->Y, nearestFreeCell(cell->X, cell->Y), false, hero,
                  worn, profile);
  if (!created) return refused(created.error());
  w = std::move(copy);
  return {};
}

bool FillReturnedPools(World& w, EntityID id) {
  const std::int64_t found = indexOfEntity(w.entities, id);
  if (found < 0) return false;
  Entity& e = w.entities[static_cast<std::size_t>(found)];
  if (!Alive(e)) return false;
  fillPools(e);
  return true;
}

std::vector<EntityID> BoundarySurvivors(const World& w, std::uint32_t slot) {
  std::vector<EntityID> ids;
  for (const Entity& e : w.entities) {
    if (boundaryOf(e, slot) && Alive(e)) insertAscending(ids, e.ID);
  }
  return ids;
}

Status NormalizeMissionSurvivors(World& w, std::uint32_t slot) {
  std::vector<EntityID> survivors = BoundarySurvivors(w, slot);
  std::vector<std::size_t> restorable;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (boundaryOf(w.entities[i], slot) && Restorable(w.entities[i])) restorable.push_back(i);
  }
  if (survivors.empty() && restorable.empty()) return {};
  World copy = w;
  for (std::size_t i : restorable) {
    const std::int32_t before = copy.entities[i].HP;
    fillHealth(copy.entities[i]);
    VM_CHECK(restoreAfterHealthGain(copy, i, before));
    insertAscending(survivors, copy.entities[i].ID);
  }
  const auto rowOf = [&](EntityID id) {
    return static_cast<std::size_t>(indexOfEntity(copy.entities, id));
  };
  // Attached effects come off their bearers through the effects topic, which is not built yet.
  for (const AttachedEffect& a : copy.attached) {
    if (std::binary_search(survivors.begin(), survivors.end(), a.Target)) {
      return errs::fail(detail::notAvailable("removing an attached effect"));
    }
  }
  for (EntityID id : survivors) {
    const std::size_t row = rowOf(id);
    if (!Alive(copy.entities[row])) {
      return errs::fail(gofmt::errorf("mission return effect removal felled actor %d", id));
    }
    VM_TRY(const bool cancelled, cancelScroll(copy, row));
    if (!cancelled) {
      return errs::fail(gofmt::errorf("mission return cannot cancel actor %d scroll", id));
    }
  }
  for (EntityID id : survivors) {
    const std::size_t row = rowOf(id);
    Entity& e = copy.entities[row];
    if (!Alive(e)) {
      return errs::fail(gofmt::errorf("mission return action cleanup felled actor %d", id));
    }
    fillPools(e);
    clearTurn(e);
    clearTransit(e);
    e.GroupSpeed = 0;
    clearAllOrders(e);
    e.PatrolHeadX = e.PatrolHeadY = e.PatrolTailX = e.PatrolTailY = 0;
    e.PatrolLeg = 0;
    e.ActorState = 11;
    e.EscortTarget = 0;
    e.HasEscortTarget = false;
    e.EscortRange = 0;
    e.EscortOrder = 0;
    e.EscortTurnPending = false;
    e.TargetX = e.TargetY = 0;
    e.HasTarget = false;
    e.Stall = 0;
    e.Walk = {};
    e.CommandGroup = 0;
    if (copy.game.cullClearsActionClock) e.ActionClock = {};
    e.SpellFX = 0;
    e.SpellFXSpell = 0;
    e.MapUnitID = 0;
    if (row < copy.routes.size()) copy.routes[row].clear();
    // The unit's cast: its scroll (cancelled above), its book cast and its wait.
    VM_TRY(const bool scroll_cancelled, cancelScroll(copy, row));
    (void)scroll_cancelled;
    std::erase_if(copy.bookCasts, [&](const BookCast& b) { return b.Caster == id; });
    copy.entities[row].CastWait = 0;
    std::erase_if(copy.structureUses, [&](const StructureUse& u) { return u.Entity == id; });
  }
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
