#include "testkit/sourceworld.h"

#include "testkit/simworld.h"

namespace vellmark::testkit {

sim::SourceActor humanRecord() {
  sim::SourceActor r;
  r.Class = 2;
  r.Stats = {45, 40, 35, 30, 12, 0, 0, 100, 40, 50, 8, 20, 30, 9};
  r.Attack.ToHit = 20;
  r.Attack.Skill = {5, 10, 10, 10, 10, 10};
  r.Attack.DamageBase = 4;
  r.Attack.DamageSpread = 2;
  r.Base = r.Attack;
  r.Defence.Defence = 3;
  r.Defence.Protection = {0, 1, 2, 3, 4, 5};
  r.Defence.Resistance = {9, 11, 12, 13, 14, 15};
  r.Sight = 0x0500;
  r.TypeID = 33;
  r.MoverSpeed = 16;
  r.HasSpellbook = true;
  return r;
}

sim::SourceActor unitRecord() {
  sim::SourceActor r;
  r.Class = 1;
  r.Stats = {0, 0, 0, 0, 10, 0, 0, 50, 30, 30, 8, 0, 120, 9};
  r.Defence.Defence = 3;
  r.MoverSpeed = 8;
  return r;
}

Result<sim::SourceActor> plainDerive(std::int32_t accumulator, const rules::Rules&,
                                     const sim::SourceActor& r) {
  sim::SourceActor d = r;
  d.Stats[sim::kSourceHealthMax] =
      static_cast<std::uint16_t>(50 + static_cast<std::int16_t>(r.Modifier.HealthMax));
  d.ManaFloor = static_cast<std::uint16_t>(accumulator);
  return d;
}

Result<sim::SourceActor> refusingDerive(std::int32_t, const rules::Rules&,
                                        const sim::SourceActor&) {
  return errs::fail("derivation refused");
}

sim::World sourceWorld(std::vector<sim::SourceActor> records) {
  std::vector<sim::Entity> units;
  for (std::size_t i = 0; i < records.size(); ++i) {
    sim::Entity e = simUnit(static_cast<sim::EntityID>(i + 1), static_cast<std::int32_t>(i + 1), 2);
    e.Humanoid = records[i].Class == 2;
    e.ActorLoad = {.Present = true, .ContainerPresent = true, .Accumulator = 12};
    units.push_back(e);
  }
  sim::World w = simWorld(units);
  for (std::size_t i = 0; i < records.size(); ++i) sim::publishSource(w, i, records[i]);
  sim::BindSourceDerive(w, plainDerive);
  return w;
}

void bindGeneratedUnit(sim::Entity& e, std::uint32_t identity) {
  e.SourceBinding.Class = 4;
  e.SourceBinding.Identity = identity;
  e.Humanoid = false;
  e.ActorLoad.Present = true;
  e.ActorLoad.Source.Class = 1;
}

}  // namespace vellmark::testkit
