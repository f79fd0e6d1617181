#include "testkit/spellgraphworld.h"

#include <cstdlib>

#include "sim/areaeffects.h"
#include "sim/spellgraph.h"
#include "testkit/simworld.h"

namespace vellmark::testkit {
namespace {

sim::SavedEffect directDamage(std::uint8_t low, std::uint8_t spread) {
  sim::SavedEffect e{.Class = sim::kDirectDamageClass, .E0C = 1};
  e.DirectDamage[19] = low;
  e.DirectDamage[20] = spread;
  return e;
}

}  // namespace

sim::World spellGraphWorld(bool second, std::uint16_t countdown) {
  using namespace sim;
  Entity target = simUnit(2, 6, 4, 2);
  target.MaxHP = 30;
  target.HP = 25;
  World w = simWorld({simUnit(1, 4, 4, 1), target}, second ? dialectScript(1) : nullptr);
  if (second) buildGroupTable(w);
  w.spells = {SpellRule{.ID = 1, .TargetsUnit = true, .Damaging = true},
              SpellRule{.ID = kGraphCloud, .Area = true, .AreaDuration = 50, .Radius = 1}};
  const SavedSpellGraph g{
      .Nodes =
          std::vector<SavedSpellNode>{
              {.Value = {.Class = kSpellTransportClass, .ST4C = countdown},
               .Spell = 1,
               .Primary = 2,
               .Fallback = 3,
               .Caster = 1,
               .HasCaster = true},
              {.Value = {.Class = kPointEffectClass, .SE41 = 1, .PE48 = directDamage(3, 0)},
               .Spell = 1,
               .Target = 2,
               .HasTarget = true},
              {.Value = {.Class = kAreaEffectClass}, .Spell = 1}},
      .Roots = std::vector<std::uint32_t>{1}};
  const CellEffect cloud{.Key = 0x0909,
                         .Spell = kGraphCloud,
                         .Remaining = 40,
                         .Mode = 3,
                         .Cells = {0x0909},
                         .Current = CurrentAreaPayload{.Radius = 2, .Payload = directDamage(1, 1)}};
  // The builders' own inputs never fail; a failure is a fault of this file.
  if (!ImportSavedSpellGraph(w, g) || !addAreaEffect(w, cloud).value_or(false)) std::abort();
  if (!w.savedWorldEffects) w.savedWorldEffects.emplace();
  w.savedWorldEffects->Tokens = {SavedObjectToken{
      .Position = {1, 2, 3}, .RuntimeID = 77, .T0C = 4, .Identity = 9, .Reference = 12}};
  // The cloud landed after the graph but acts first.
  w.effectOrder = std::vector<WorldEffectRef>{{3, 0}, {1, 1}};
  return w;
}

}  // namespace vellmark::testkit
