#include "sim/outposts.h"

#include <algorithm>

#include "exact/exact.h"
#include "sim/actors.h"
#include "sim/deadpool.h"
#include "sim/death.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/groupwords.h"
#include "sim/passivebody.h"
#include "sim/players.h"
#include "sim/scripts.h"
#include "sim/summons.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The reload an entry asks for: its percentage of 100, as the game computes it in 32 bits.
std::int32_t entryReload(std::int32_t percent) {
  return exact::mulWrap32(percent, 100) / 100;
}

// The rows of the group's bound members that are in the world and still stand.
std::vector<std::size_t> standingRows(const World& w, const SavedGroup& g) {
  std::vector<std::size_t> rows;
  for (const SavedGroupMember& m : g.Members) {
    if (!m.Bound) continue;
    const std::int64_t row = indexOfEntity(w.entities, m.Entity);
    if (row < 0) continue;
    const auto r = static_cast<std::size_t>(row);
    if (scriptMemberStands(w, w.entities[r])) rows.push_back(r);
  }
  return rows;
}

// A body still in the world above this decay stage keeps its outpost from counting down.
constexpr DecayStage kGoneStage = 3;

bool stillThere(const World& w, EntityID id) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  return row >= 0 && w.entities[static_cast<std::size_t>(row)].Decay < kGoneStage;
}

// The first group of the owner slot with that selector, as outposts name their groups.
std::optional<std::size_t> outpostGroup(const World& w, std::uint32_t owner,
                                        std::uint32_t selector) {
  if (!w.savedGroups) return std::nullopt;
  const auto& groups = w.savedGroups->Groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const SavedGroup& g = groups[i];
    if (g.Owner.Class == 1 && g.Owner.Owner == owner && g.Selector == selector) return i;
  }
  return std::nullopt;
}

// The container of a new group of the slot: its one registered player, else 0.
std::uint32_t slotContainer(const World& w, std::uint32_t slot) {
  if (!w.savedGroups || !w.savedGroups->PlayersPresent) return 0;
  std::uint32_t found = 0;
  int count = 0;
  for (const SavedGroupPlayer& p : w.savedGroups->Players) {
    if (p.Slot != slot) continue;
    found = p.ID;
    ++count;
  }
  return count == 1 ? found : 0;
}

// Placement around the centre, falling back to the free cell nearest it.
CellChooser outpostPlacement(std::int32_t x, std::int32_t y, std::int32_t span) {
  return [second = secondPlacement(x, y, span), nearest = nearestFreeCell(x, y)](
             const World& w, std::size_t row) -> std::optional<Cell> {
    if (auto c = second(w, row)) return c;
    return nearest(w, row);
  };
}

}  // namespace

std::uint8_t memberExtent(std::span<const Entity> units, std::span<const std::size_t> rows) {
  if (rows.empty()) return 0;
  std::int64_t x0 = units[rows[0]].X, x1 = x0, y0 = units[rows[0]].Y, y1 = y0;
  for (std::size_t r : rows) {
    x0 = std::min<std::int64_t>(x0, units[r].X);
    x1 = std::max<std::int64_t>(x1, units[r].X);
    y0 = std::min<std::int64_t>(y0, units[r].Y);
    y1 = std::max<std::int64_t>(y1, units[r].Y);
  }
  return static_cast<std::uint8_t>(std::min<std::int64_t>(std::max(x1 - x0, y1 - y0), 255));
}

void DeclareOutposts(World& w, OutpostMap settings) {
  w.outposts.clear();
  if (!settings.IgnoresGate && (!w.game.outposts || !settings.Runs)) return;
  if (!w.savedGroups) return;
  for (const SavedGroup& g : w.savedGroups->Groups) {
    const std::uint32_t slot = g.Owner.Owner;
    if (g.Owner.Class != 1 || (slot == 0 && !settings.AnyOwner)) continue;
    if (playerControlledSlot(w, slot)) continue;
    const std::vector<std::size_t> rows = standingRows(w, g);
    if (rows.empty()) continue;
    Outpost o;
    o.Owner = slot;
    o.Group = g.Selector;
    o.Reload = settings.ProfileReturn ? w.game.sessionReturn : kOutpostReload;
    o.KeepsID = settings.KeepsID;
    const auto centre = groupCentroid(w.entities, rows, 0);
    o.X = centre->x;
    o.Y = centre->y;
    if (settings.Spread) o.Radius = memberExtent(w.entities, rows);
    if (!settings.ProfileReturn) {
      for (const OutpostEntry& e : settings.Entries) {
        if (e.Group != o.Group) continue;
        o.Reload = entryReload(e.Percent);
        if ((e.Flags & 2) == 0) o.Radius = 0;
      }
    }
    o.Countdown = o.Reload;
    for (std::size_t r : rows) {
      PassiveBody body = passiveHoldings(w, r);
      body.Body = passiveEntity(w.entities[r]);
      o.Members.push_back(std::move(body));
    }
    w.outposts.push_back(std::move(o));
  }
}

std::vector<Outpost> Outposts(const World& w) {
  return w.outposts;
}

void AdoptLoadedOutposts(World& w) {
  for (Outpost& o : w.outposts) {
    o = Outpost{.Owner = o.Owner, .Group = o.Group, .Reload = kOutpostReload};
  }
}

void SetOutpostCountdown(World& w, std::uint32_t group, std::int32_t countdown) {
  for (Outpost& o : w.outposts) {
    if (o.Group == group) o.Countdown = countdown;
  }
}

bool outpostDue(const World& w, Outpost& o) {
  if (!o.Counting) {
    const bool standing = std::any_of(o.Members.begin(), o.Members.end(),
                                      [&](const PassiveBody& m) { return stillThere(w, m.ID); });
    if (standing) return false;
    o.Counting = true;
  }
  const std::int32_t before = o.Countdown;
  o.Countdown = exact::addWrap32(before, -1);
  if (before > 0) return false;
  const auto group = outpostGroup(w, o.Owner, o.Group);
  if (!group) return true;
  return standingRows(w, w.savedGroups->Groups[*group]).empty();
}

std::optional<EntityID> recreateOutpostMember(World& w, const Outpost& o, PassiveBody member) {
  if (!member.Body) return std::nullopt;
  if (const std::int64_t row = indexOfEntity(w.entities, member.ID); row >= 0) {
    if (w.entities[static_cast<std::size_t>(row)].Decay < kGoneStage) return std::nullopt;
    const EntityID gone[] = {member.ID};
    const auto removed = remove(w, gone);
    if (!removed || !*removed) return std::nullopt;
  }
  takePooledDead(w, member.ID);
  PassiveBody clone = Clone(member);
  Entity unit = std::move(*clone.Body);
  unit.Group = o.Group;
  unit.CommandGroup = 0;
  const bool around = o.Radius > 0;
  const std::int32_t x = around ? o.X : unit.X;
  const std::int32_t y = around ? o.Y : unit.Y;
  const ActorCreationProfile profile{.reuse = member.ID, .keepsID = o.KeepsID, .ungrouped = true};
  auto made = createActor(w, clone.Carried, x, y, outpostPlacement(x, y, around ? o.Radius : 0),
                          true, std::move(unit), clone.Worn, profile);
  if (!made) return std::nullopt;
  return *made;
}

Status reformOutpostGroup(World& w, std::uint32_t owner, std::uint32_t selector,
                          std::span<const EntityID> ids) {
  if (!w.savedGroups) return {};
  std::vector<std::size_t> rows;
  for (EntityID id : ids) {
    if (const std::int64_t row = indexOfEntity(w.entities, id); row >= 0) {
      rows.push_back(static_cast<std::size_t>(row));
    }
  }
  SavedGroup built;
  VM_TRY(std::vector<SavedActorOrder> orders,
         constructedGroup(w, owner, selector, rows, false, built));
  if (const auto at = outpostGroup(w, owner, selector)) {
    SavedGroup& old = w.savedGroups->Groups[*at];
    built.ID = old.ID;
    built.ContainerID = old.ContainerID;
    built.OwnerID = old.OwnerID;
    built.Authored = old.Authored;
    built.Reference = old.Reference;
    built.Members.insert(built.Members.begin(), old.Members.begin(), old.Members.end());
    old = std::move(built);
  } else {
    if (!allocSavedGroup(w, built, slotContainer(w, owner), false)) return {};
    appendSavedCommandGroup(w, std::move(built));
  }
  for (SavedActorOrder& order : orders) {
    const std::int64_t row = indexOfEntity(w.entities, order.Entity);
    if (row < 0) continue;
    VM_TRY(SavedActorOrder * slot, ensureSavedOrder(w, static_cast<std::size_t>(row)));
    if (slot != nullptr) *slot = std::move(order);
  }
  return {};
}

Status returnOutpostMembers(World& w, std::size_t index) {
  Outpost o = w.outposts[index];
  std::vector<EntityID> back;
  for (const PassiveBody& member : o.Members) {
    if (auto id = recreateOutpostMember(w, o, member)) back.push_back(*id);
  }
  if (back.empty()) return {};
  o.Counting = false;
  o.Countdown = o.Reload;
  w.outposts[index] = std::move(o);
  return reformOutpostGroup(w, w.outposts[index].Owner, w.outposts[index].Group, back);
}

Status outpostPass(World& w) {
  const std::size_t n = w.outposts.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (w.outposts[i].Members.empty() || !outpostDue(w, w.outposts[i])) continue;
    VM_CHECK(returnOutpostMembers(w, i));
  }
  return {};
}

}  // namespace vellmark::sim
