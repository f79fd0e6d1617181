#include "mapload/sourcetraining.h"

#include "exact/exact.h"
#include "mapload/originalhuman.h"
#include "mapload/partyload.h"
#include "mapload/sourceactors.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint8_t kHumanSource = 2;

}  // namespace

Result<TrainedMember> TrainSourceParty(int skill, const rules::Rules& rules,
                                       const PartyMember& member) {
  if (!member.Carry || !member.Carry->LiveLoad ||
      member.Carry->LiveLoad->Inventory.Source.Class != kHumanSource) {
    return errs::fail("no source Human");
  }
  const sim::ActorLoadSnapshot& live = *member.Carry->LiveLoad;
  data::HumanState state =
      SourceHumanState(live.Inventory.Accumulator, live.Inventory.Source).WithRules(rules);
  state.Weight = exact::wrapUint16(live.Inventory.OwnWeight);
  state.Load = exact::wrapUint16(live.Load);
  state.Capacity = exact::wrapUint16(live.Capacity);
  VM_TRY(const std::int32_t price, state.TrainingPrice(skill));
  VM_TRY(const data::HumanState trained, state.Train(skill));

  TrainedMember out{clonePartyMember(member), price};
  PartyMember& m = out.Member;
  applyHumanLoad(&m, trained);
  m.Hero = trained.Hero();
  for (std::size_t i = 0; i < m.Carry->SkillXP.size(); ++i) {
    m.Carry->SkillXP[i] = exact::wrapInt32(trained.SkillXP[i]);
  }
  if (m.Saved) setSavedPools(*m.Saved, trained);
  RetireOriginalHuman(&m);
  return out;
}

}  // namespace vellmark::mapload
