#include "testkit/castworld.h"

#include "sim/facing.h"
#include "testkit/simworld.h"

namespace vellmark::testkit {

sim::World castWorld(bool second) {
  sim::Entity caster = simUnit(1, 4, 4, 1);
  caster.MaxMana = caster.Mana = 20;
  caster.ScanRange = 8;
  for (std::uint16_t s : {kCastBolt, kCastHeal, kCastInert, kCastDrain, kCastPrism, kCastShield,
                          kCastTeleport, std::uint16_t{3}}) {
    caster.KnownSpells |= 1U << s;
  }
  sim::Entity target = simUnit(2, 6, 4, 2);
  target.MaxHP = 30;
  target.HP = 25;
  sim::World w = simWorld({caster, target}, second ? dialectScript(1) : nullptr);
  w.spells = {
      {.ID = kCastBolt,
       .ManaCost = 5,
       .DamageMin = 4,
       .School = 1,
       .MaxRange = 4,
       .TargetsUnit = true,
       .Damaging = true},
      {.ID = kCastHeal,
       .ManaCost = 3,
       .DamageMin = 4,
       .MaxRange = 4,
       .TargetsUnit = true,
       .Restorative = true},
      {.ID = kCastInert, .ManaCost = 1, .MaxRange = 4, .TargetsUnit = true},
      {.ID = kCastDrain, .ManaCost = 1, .MaxRange = 4},
      {.ID = kCastPrism, .ManaCost = 1, .MaxRange = 4, .TargetsUnit = true, .Damaging = true},
      {.ID = kCastShield, .ManaCost = 1, .MaxRange = 4},
      {.ID = kCastTeleport, .ManaCost = 2, .MaxRange = 3},
  };
  sim::turnToActor(w, 0, 1);
  w.entities[0].Facing = w.entities[0].DesiredFacing;
  w.entities[0].TurnRemaining = 0;
  return w;
}

}  // namespace vellmark::testkit
