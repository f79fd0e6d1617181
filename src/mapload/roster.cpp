#include "mapload/roster.h"

#include <memory>
#include <vector>

#include "data/table.h"
#include "exact/exact.h"
#include "formats/zmp/map.h"
#include "gofmt/gofmt.h"
#include "mapload/actordef.h"
#include "mapload/currentplayers.h"
#include "mapload/diary.h"
#include "mapload/identity.h"
#include "mapload/itemnames.h"
#include "mapload/loadout.h"
#include "mapload/maprecords.h"
#include "mapload/modterrain.h"
#include "mapload/partystock.h"
#include "mapload/passability.h"
#include "mapload/placed.h"
#include "mapload/rearm.h"
#include "mapload/rostertemplate.h"
#include "mapload/sourceitems.h"
#include "mapload/spellbooks.h"
#include "mapload/structureuse.h"
#include "mapload/unitblocks.h"
#include "mapload/unitrows.h"
#include "sim/actors.h"
#include "sim/areashapes.h"
#include "sim/buildingcasters.h"
#include "sim/buildingvisit.h"
#include "sim/death.h"
#include "sim/deathroll.h"
#include "sim/diary.h"
#include "sim/flightinputs.h"
#include "sim/items_ops.h"

namespace vellmark::mapload {

using gofmt::errorf;

namespace {

// The eight letters "map_load", most significant byte first.
constexpr std::uint64_t kRosterSeed = 0x6D61705F6C6F6164;
constexpr std::uint32_t kDefaultGearFlag = 0x80;
constexpr std::uint8_t kPotionKind = 3;

bool wearsOrCarries(const SpawnBlock& b) {
  if (!b.Carried.empty()) return true;
  for (const ItemInstance& item : b.Worn) {
    if (!(item == ItemInstance{})) return true;
  }
  return false;
}

sim::StraightCone straightCone(const data::Table& t) {
  sim::StraightCone cone;
  for (std::size_t i = 0; i < cone.Lists.size(); ++i) {
    cone.Lists[i] = t.StraightCone[i];
    cone.Present[i] = !t.StraightCone[i].empty();
  }
  return cone;
}

}  // namespace

void takeTableRules(sim::World& w, const data::Table* t) {
  w.rules = TableRules(t);
  if (t == nullptr) return;
  if (t->DeathItems) {
    sim::SetDeathItemDraw(w, [draw = t->DeathItems](const sim::DeathItemRoll& roll,
                                                    const std::function<std::int32_t()>& raw) {
      return draw(roll.Min, roll.Max, roll.Mask, raw);
    });
  }
  sim::SetStraightCone(w, straightCone(*t));
  const std::int64_t cap = t->Build.DeathSackCap;
  sim::SetBuildRules(w, t->Build.HeroBodyRaise,
                     static_cast<int>(exact::clamp<std::int64_t>(cap, INT32_MIN, INT32_MAX)),
                     t->Build.Path, t->Build.Scan);
}

namespace {

// The gear a placement flagged for its row's default gear wears by that row: only a person
// resolved through its own row (not an NPC and not a creature) has one.
Result<WornList> defaultGear(const data::Table* t, const zmp::Unit& unit) {
  const Resolution r = Resolve(t, unit);
  if ((unit.Flags & kDefaultGearFlag) == 0 || !r.Found() || r.Arm == kNPCArm ||
      r.Arm == kUnitsArm || t == nullptr || t->Humans == nullptr) {
    return WornList{};
  }
  VM_TRY(RowGear gear, HumanRowEquipment(t->Humans->EntryStrings(r.Index), t));
  return gear.Worn;
}

const sim::Entity* entityOf(const sim::World& w, sim::EntityID id) {
  const std::int64_t at = sim::indexOfEntity(w.entities, id);
  return at < 0 ? nullptr : &w.entities[static_cast<std::size_t>(at)];
}

// Gives each owned item to its unit, equipping or drinking the ones marked for use, and rearms
// a joining person whose gear or potions changed.
Status deliverOwnedStock(sim::World& w, const zmp::Map& map, const data::Table* t,
                         std::span<const OwnedStock> owned, const Roster& roster) {
  for (const OwnedStock& stock : owned) {
    const sim::EntityID id = stock.id;
    if (id >= map.Units.size()) return errs::fail(errorf("mapload: stock names actor %d", id));
    const zmp::Unit& unit = map.Units[static_cast<std::size_t>(id)];
    VM_TRY(const WornList defaults, defaultGear(t, unit));
    const PartyMember* member = nullptr;
    if (roster.Templates) {
      if (auto it = roster.Templates->find(id); it != roster.Templates->end()) {
        member = &it->second;
      }
    }
    std::int32_t health_gain = 0;
    std::int32_t mana_gain = 0;
    for (const OwnedStockItem& owned_item : stock.items) {
      const ItemInstance item =
          owned_item.use ? SourceConstructedItem(t, owned_item.item) : owned_item.item;
      if (item == ItemInstance{}) continue;
      const std::uint16_t code = item.Code;
      DeclareCodeWeights(&w, t, std::span(&code, 1));
      const int slot = EquipTarget(code, t);
      std::vector<ItemInstance> replaced;
      if (owned_item.use && slot >= 1 && slot <= 12) {
        const ItemInstance& d = defaults[static_cast<std::size_t>(slot - 1)];
        if (d.Code == item.Code && d.Kind == item.Kind && d.Price == item.Price &&
            d.Effects == item.Effects) {
          replaced.push_back(d);
        }
      }
      const sim::Entity* e = entityOf(w, id);
      if (e == nullptr) return errs::fail(errorf("mapload: stock names actor %d", id));
      const sim::Entity before = *e;
      const int equip_slot = before.Humanoid ? slot : 0;
      const int displaced =
          EquipmentDisplacement(equip_slot, code, t, sim::EquippedItems(w, id).first);
      VM_TRY(const bool received,
             sim::ReceiveStockItem(w, id, equip_slot, displaced, owned_item.use, replaced, item));
      if (!received) {
        return errs::fail(errorf("mapload: stock item %#04x could not reach actor %d", code, id));
      }
      const sim::Entity& after = *entityOf(w, id);
      if (owned_item.use && item.Kind == kPotionKind) {
        health_gain =
            exact::addWrap32(health_gain, exact::wrapInt32(std::int64_t{after.HP} - before.HP));
        mana_gain =
            exact::addWrap32(mana_gain, exact::wrapInt32(std::int64_t{after.Mana} - before.Mana));
      }
      if (!owned_item.use || member == nullptr ||
          (equip_slot <= 0 && after.PotionStats == before.PotionStats)) {
        continue;
      }
      const RearmPlacement layer{.Unit = unit, .HealthAdd = health_gain, .ManaAdd = mana_gain};
      const Rearmed rearmed =
          RearmWithLayers(w, id, member->Profile, std::nullopt, true, member->Hero, t,
                          before.RotationSpeed, {}, std::span(&layer, 1));
      if (!rearmed.Ok) {
        return errs::fail(errorf("mapload: stock equipment could not rebuild actor %d", id));
      }
    }
  }
  return {};
}

}  // namespace

Result<Roster> FromZMPRoster(const zmp::Map* map, const data::Table* table,
                             std::int64_t difficulty) {
  if (difficulty < 1 || difficulty > 3) {
    return errs::fail(errorf("mapload: difficulty %d is not 1, 2 or 3", difficulty));
  }
  std::shared_ptr<data::Table> own;
  if (table != nullptr) {
    VM_CHECK(CheckTileGroups(map, table));
    own = std::make_shared<data::Table>(*table);
    BuildSpellRules(*own);
  }
  const data::Table* t = own.get();
  static const zmp::Map kNoMap;
  const zmp::Map& m = map != nullptr ? *map : kNoMap;

  VM_TRY(std::vector<OwnedStock> owned, stockFrom(map, t));
  std::map<sim::EntityID, std::uint32_t> gold;
  for (const OwnedStock& s : owned) {
    if (s.gold != 0) gold[s.id] = s.gold;
  }

  std::vector<sim::Entity> entities;
  entities.reserve(m.Units.size());
  std::vector<sim::Stock> placed_stock;
  if (map != nullptr && CreatureDifficultyOf(t).MapKeepsRows && m.Meta.Word70 > 1) difficulty = 2;

  Roster out;
  const UnitKeys keys = KeysOf(t);
  for (std::size_t j = 0; j < m.Units.size(); ++j) {
    const zmp::Unit& unit = m.Units[j];
    const auto id = static_cast<sim::EntityID>(j);
    auto block = blockFor(t, difficulty, std::nullopt, unit);
    if (!block) return errs::fail(errorf("mapload: placement %d: %w", j, block.error()));
    giveMapSpells(*block, map, unit.UnitID, t);
    const PartyMember* member = nullptr;
    if (auto made = rosterTemplate(t, static_cast<std::uint32_t>(j), std::nullopt, unit)) {
      if (!out.Templates) out.Templates.emplace();
      member = &((*out.Templates)[id] = std::move(*made));
    }
    sim::ActorDefinition def = actorDefinition(*block, t);
    def = withTailWords(Resolve(t, unit).Arm, std::move(def), unit);
    if (member != nullptr) def.NativeTraining = {.Present = true, .Levels = member->Hero.Skill};

    const auto purse = gold.find(id);
    const sim::ActorPlacement placement{
        .ID = id,
        .X = static_cast<std::int32_t>(unit.X >> 8),
        .Y = static_cast<std::int32_t>(unit.Y >> 8),
        .Facing = 0,
        .Owner = unit.Owner,
        .Group = unit.GroupID,
        .MapUnitID = unit.UnitID,
        .ClientClassFixed = false,
        .SuppressRewards = keys.placedRewardMark(unit),
        .Purse = purse == gold.end() ? 0 : purse->second,
    };
    sim::Entity e = sim::NewActor(def, placement);
    if (unit.HasCurrentHP) sim::PrepareAuthoredBody(e);
    entities.push_back(std::move(e));
    if (wearsOrCarries(*block)) {
      placed_stock.push_back(
          {.ID = id, .ItemInstances = block->Carried, .EquippedItems = block->Worn});
    }
  }

  sim::WorldSetup setup;
  VM_TRY(setup.Sacks, sacksFrom(map, t));
  const bool carry_only = t != nullptr && t->CarryStockOnly;
  if (carry_only) {
    for (const OwnedStock& s : owned) {
      sim::Stock stock{.ID = s.id};
      for (const OwnedStockItem& item : s.items) stock.ItemInstances.push_back(item.item);
      setup.Stock.push_back(std::move(stock));
    }
  }
  setup.Stock.insert(setup.Stock.end(), std::make_move_iterator(placed_stock.begin()),
                     std::make_move_iterator(placed_stock.end()));
  setup.Terrain = Planes(map, t);
  setup.Relations = relationFrom(m.Groups).value_or(std::vector<std::uint8_t>{});
  setup.Spells = SpellRules(t);
  setup.Ghost = ghostTemplate(t);
  setup.Structures = Structures(map, t).value_or(std::vector<sim::Structure>{});

  VM_TRY(out.World,
         sim::NewStructuredWorld(kRosterSeed, exact::wrapInt32(m.Width), exact::wrapInt32(m.Height),
                                 0, entities, nullptr, std::move(setup)));
  sim::World& w = out.World;
  takeTableRules(w, t);
  if (t != nullptr && t->FlightInputs) VM_CHECK(sim::SetFlightInputs(w, *t->FlightInputs));

  const std::int64_t rows = t != nullptr && t->Units != nullptr ? t->Units->Len() : 0;
  const std::vector<zmp::Unit>& authored = m.AuthoredUnits.empty() ? m.Units : m.AuthoredUnits;
  sim::SetDiaryUnits(w, rows, diaryUnits(authored, t));
  sim::SetDiaryFold(w, DiaryFold(t));
  if (map != nullptr) VM_CHECK(bindCellTails(w, *map));
  sim::DeclareBuildingCasters(w, BuildingCasters(map, &w));
  declareItemWeights(&w, t);
  if (!carry_only) VM_CHECK(deliverOwnedStock(w, m, t, owned, out));
  VM_CHECK(initializeCurrentPlayers(w, map, t));
  return out;
}

}  // namespace vellmark::mapload
