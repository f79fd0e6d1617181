// The potion state of the carried party: what a member shows outside a world, and the potion
// headroom and lingering potion effects of a party just placed into one.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "mapload/originalhuman.h"
#include "mapload/party.h"
#include "mapload/start.h"
#include "sim/world.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::mapload {

// The derived values, health and mana the party panel and the town saves show for a member.
Result<SpawnValues> PartyDisplayWithTable(const data::Table* table, const PartyMember& member);
// Sets the potion headroom of each placed member and gives back its lingering potion effect;
// an effect that does not come back is told in `passed_over` when given.
Status initializePotions(sim::World& w, std::span<const PartyMember> party,
                         const data::Table* table, const Start& start,
                         std::vector<std::string>* passed_over = nullptr);
// Takes the potion effects the party brought from town off its placed members.
Status dropTownPotionRecords(sim::World& w, std::span<const PartyMember> party, const Start& start);

}  // namespace vellmark::mapload
