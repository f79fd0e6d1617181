#include "sim/buildingvisit.h"

#include <algorithm>
#include <array>

#include "sim/presence.h"
#include "sim/structureuse.h"
#include "sim/tick.h"

namespace vellmark::sim {

namespace {

// First game: a shop used without a visit is reported; second game: nothing happens.
bool reportShopUse(World& w, std::size_t row, const Structure& s) {
  if (w.castObservation != nullptr) {
    w.castObservation->shopUses.push_back({w.entities[row].ID, s.ID});
  }
  return true;
}

bool ignoreShopUse(World&, std::size_t, const Structure&) {
  return false;
}

using ShopUseFn = bool (*)(World&, std::size_t, const Structure&);
constexpr std::array<ShopUseFn, 2> kShopUse = {reportShopUse, ignoreShopUse};

}  // namespace

void SetBuildingVisits(World& w, bool visits, std::span<const EntityID> visitors) {
  w.visits = visits;
  w.visitors.assign(visitors.begin(), visitors.end());
}

bool VisitsBuildings(const World& w) {
  return w.visits;
}

const BuildingKind* buildingKindOf(const GameProfile& g, std::uint16_t kind) {
  for (const BuildingKind& b : g.buildings) {
    if (b.kind == kind) return &b;
  }
  return nullptr;
}

bool StructureUsable(const World& w, Structure s) {
  if (Usable(s)) return true;
  const BuildingKind* b = buildingKindOf(w.game, s.Kind);
  return w.visits && b != nullptr && b->visitClass != 0;
}

void enterBuilding(World& w, std::size_t row, VisitClass visit_class, const Structure& s) {
  if (!takeOffMap(w, row)) return;
  if (w.castObservation == nullptr) return;
  const BuildingKind* b = buildingKindOf(w.game, s.Kind);
  w.castObservation->visits.push_back(
      {w.entities[row].ID, s.ID, visit_class, b != nullptr ? b->town : 0});
}

Status leaveBuilding(World& w, std::size_t index) {
  const Entity& e = w.entities[index];
  if (!e.OffMap) return {};
  if (returnToMap(w, index)) return {};
  const std::optional<Cell> cell = nearestOpenCell(w, index, e.X, e.Y);
  // Without an open cell anywhere the unit stays inside.
  if (cell) placeAt(w, index, cell->X, cell->Y);
  return {};
}

bool useShop(World& w, std::size_t row, const Structure& s) {
  return kShopUse[w.game.shopUse == 1 ? 1 : 0](w, row, s);
}

void SetBuildRules(World& w, bool hero_body_raise, int death_sack_cap,
                   std::optional<data::PathFinding> path, std::optional<data::Scanning> scan) {
  w.build = BuildRules{hero_body_raise, death_sack_cap, std::move(path), std::move(scan)};
}

BuildRules BuildRulesOf(const World& w) {
  return w.build;
}

}  // namespace vellmark::sim
