#include "testkit/savedobjects_world.h"

#include "sim/items.h"
#include "sim/items_registry.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/simworld.h"

namespace vellmark::testkit {

using namespace sim;

World savedRegistryWorld() {
  World w = simWorld({simUnit(kRegistryUnit, 2, 2), simUnit(9, 5, 5)});
  SavedObjects r = savedRegistry();
  w.carried.resize(w.entities.size());
  w.equipment.resize(w.entities.size());
  w.carried[0] = {r.item(kPackStones)->Value, r.item(kPackBlade)->Value};
  w.equipment[0][2] = r.item(kWornRing)->Value.Item;
  Entity& e = w.entities[0];
  e.KnownSpells = 1U << 2;
  e.Book.State = 2;
  const ItemInstance potion = r.item(kSackPotions)->Value.Item;
  Sack sack = makeSack(0, 0, 30, std::vector{potion, potion});
  sack.ObjectID = kGroundSack;
  w.sacks = {sack};
  w.savedObjects = std::move(r);
  return w;
}

std::string savedObjectsFault(const World& w) {
  auto err = validateSavedObjects(w);
  return err ? err->message() : "";
}

}  // namespace vellmark::testkit
