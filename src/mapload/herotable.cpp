#include "mapload/herotable.h"

#include <map>

#include "data/herobase.h"
#include "data/npcs.h"
#include "data/table.h"

namespace vellmark::mapload {

std::shared_ptr<const data::Table> tableForHero(std::shared_ptr<const data::Table> table,
                                                HeroKind kind, std::int64_t mission) {
  if (table == nullptr || table->NPC->Len() == 0 || table->Humans == nullptr) return table;
  const bool female = (kind & 1) != 0;
  const bool mage = (kind & 2) != 0;
  const data::NPCDefs& npc = *table->NPC;
  std::map<std::int32_t, int> composed;
  for (std::int32_t id = 21; id <= 24; ++id) {
    const auto server = npc.CampaignServerID(id, mission, mage, female);
    if (!server) continue;
    int row = data::descending(table->Humans, [&](std::span<const std::int32_t> p) {
      const auto s = data::HumanServerID(p);
      return s && *s == *server;
    });
    if (row == 0 && mission == 0) {
      if (const auto archetype = npc.ComposedArchetype(id, mage, female)) {
        if (const auto base =
                data::ChargenBase(table->Humans, archetype->mage, archetype->female)) {
          row = base->Row;
        }
      }
    }
    if (row != 0) composed[id] = row;
  }
  if (composed.empty()) return table;
  auto copy = std::make_shared<data::Table>(*table);
  copy->composedNPC = std::move(composed);
  return copy;
}

}  // namespace vellmark::mapload
