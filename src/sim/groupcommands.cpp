// The order-record bookkeeping every topic calls when a unit's live order changes: the record
// made on first need, and the command and post it records.
#include "sim/grouppass.h"
#include "sim/groups.h"
#include "sim/world.h"

namespace vellmark::sim {

Result<SavedActorOrder*> ensureSavedOrder(World& w, std::size_t row) {
  if (!w.savedGroups) return nullptr;
  Entity& e = w.entities[row];
  if (SavedActorOrder* o = savedOrder(w, e.ID)) return o;
  // A new record takes over the unit's pending attack notice.
  SavedActorOrder o;
  o.Entity = e.ID;
  o.Authored = true;
  o.Raw[raw::kNoticeCell] = static_cast<std::uint8_t>(e.attackNotice.Cell);
  o.Raw[raw::kNoticeCell + 1] = static_cast<std::uint8_t>(e.attackNotice.Cell >> 8);
  o.Raw[raw::kNoticeScans] = e.attackNotice.Scans;
  e.attackNotice = AttackNotice{};
  w.savedGroups->Orders.push_back(std::move(o));
  return &w.savedGroups->Orders.back();
}

Status syncSavedActorCommand(World& w, std::size_t row) {
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o == nullptr) return {};
  const Entity& e = w.entities[row];
  o->State = e.ActorState;
  o->Patrol.clear();
  o->Authored = true;
  o->RepairStage = 0;
  o->EscortTarget = 0;
  o->EscortBound = false;
  o->Raw[raw::kEscortRange] = e.EscortRange;
  return {};
}

Status syncSavedPost(World& w, std::size_t row) {
  VM_TRY(SavedActorOrder * o, ensureSavedOrder(w, row));
  if (o == nullptr) return {};
  const Entity& e = w.entities[row];
  const std::uint16_t post = packCell(e.PostX, e.PostY);
  o->Raw[raw::kPost] = static_cast<std::uint8_t>(post);
  o->Raw[raw::kPost + 1] = static_cast<std::uint8_t>(post >> 8);
  return {};
}

}  // namespace vellmark::sim
