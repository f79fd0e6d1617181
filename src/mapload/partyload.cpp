#include "mapload/partyload.h"

#include "exact/exact.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {

void applyHumanLoad(PartyMember* member, const data::HumanState& state) {
  if (!member->Carry || !member->Carry->LiveLoad) return;
  sim::ActorLoadSnapshot live = *member->Carry->LiveLoad;
  live.Inventory.OwnWeight = exact::wrapInt16(state.Weight);
  live.Inventory.Accumulator = state.InventoryWeight;
  live.Inventory.Source = humanSourceWithRuntime(state, live.Inventory.Source);
  live.Load = exact::wrapInt16(state.Load);
  live.Capacity = exact::wrapInt16(state.Capacity);
  live.Speed = exact::wrapInt16(state.Speed);
  live.Movement = {.Present = true,
                   .RawSpeed = exact::wrapInt16(state.Speed),
                   .NativeSpeed = live.Speed,
                   .Load = live.Load,
                   .Capacity = live.Capacity};
  member->Carry->LiveLoad = std::move(live);
}

}  // namespace vellmark::mapload
