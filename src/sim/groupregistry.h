// The player and formation registries of the game-form group table: their imports from a save,
// the formation modes players and scripts set, and the pruning of empty groups before a save.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "errs/errs.h"
#include "sim/groupform.h"
#include "sim/groups.h"

namespace vellmark::sim {

struct World;

// Copies of the registries and whether each is present.
std::pair<std::vector<SavedGroupPlayer>, bool> SavedGroupPlayers(const World& w);
std::pair<std::vector<SavedPlayerFormation>, bool> SavedPlayerFormations(const World& w);
// Binds a save's players and the container of every group; the world stays on error.
Status ImportSavedGroupPlayers(World& w, std::span<const SavedGroupPlayer> players,
                               std::span<const SavedGroupContainer> containers);
// Binds a save's formations and the formation owner of every group; the world stays on error.
Status ImportSavedPlayerFormations(World& w, std::span<const SavedPlayerFormation> formations,
                                   std::span<const SavedGroupOwner> owners);
// The same on a table outside a world (none: refused as unbound).
Status bindSavedPlayerFormations(std::optional<SavedGroupState>& table,
                                 std::span<const SavedPlayerFormation> formations,
                                 std::span<const SavedGroupOwner> owners);

// The formation mode of a player slot and whether the slot has one.
std::pair<std::uint8_t, bool> CommandFormationMode(const World& w, std::uint32_t slot);

// A group's participant value and whether it is known.
std::pair<std::uint32_t, bool> savedGroupParticipant(const World& w, const SavedGroup& g);
// Rebinds the units whose binding named a dropped group.
void rebindDroppedSourceGroups(World& w, const std::set<std::uint32_t>& dropped);

// The records a save keeps: a record is dropped when its test knows it, it has no members and
// its value is 0. Nothing dropped: the input itself and no flags.
struct GroupKeep {
  std::uint32_t value = 0;
  std::size_t members = 0;
  bool known = false;
};
template <class T>
std::pair<std::vector<T>, std::vector<bool>> KeepGroupsForSave(
    const std::vector<T>& records, const std::function<GroupKeep(std::size_t)>& test) {
  std::vector<bool> dropped(records.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const GroupKeep k = test(i);
    dropped[i] = k.known && k.members == 0 && k.value == 0;
    any = any || dropped[i];
  }
  if (!any) return {records, {}};
  std::vector<T> kept;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!dropped[i]) kept.push_back(records[i]);
  }
  return {std::move(kept), std::move(dropped)};
}

// Drops the empty groups a save must not hold; whether anything changed, and the undo that puts
// the table and the units' bindings back exactly.
std::pair<bool, std::function<void(World&)>> PruneGroupsForSaveUndo(World& w);
void PruneGroupsForSave(World& w);

// Prunes for a save and undoes the prune when it goes out of scope, whether the save
// succeeded or not.
class GroupPruneScope {
 public:
  explicit GroupPruneScope(World& w);
  ~GroupPruneScope();
  GroupPruneScope(const GroupPruneScope&) = delete;
  GroupPruneScope& operator=(const GroupPruneScope&) = delete;
  bool changed() const { return changed_; }

 private:
  World& world_;
  bool changed_ = false;
  std::function<void(World&)> undo_;
};

}  // namespace vellmark::sim
