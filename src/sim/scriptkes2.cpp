// The second game's script state: the scenario bank, the group activity list and the check and
// instant rows that the second game's profile adds to the common catalogue.
#include <algorithm>
#include <utility>

#include "data/spellcatalogue.h"
#include "gofmt/gofmt.h"
#include "sim/cellentry.h"
#include "sim/outposts.h"
#include "sim/players.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr std::size_t kObjectiveBase = 752;
constexpr std::int64_t kCounterRegister = 902;

std::optional<std::size_t> bankIndex(const World& w, std::int64_t i) {
  if (!w.kes2 || i < 0 || i >= static_cast<std::int64_t>(kScenarioEntries)) return std::nullopt;
  return static_cast<std::size_t>(i);
}

std::uint16_t cellKey(std::int32_t x, std::int32_t y) {
  return static_cast<std::uint16_t>(
      (static_cast<std::uint32_t>(y) * 256u + static_cast<std::uint32_t>(x)) & 0xFFFF);
}

// The largest owner among the units of the group number, if any.
std::optional<std::uint32_t> largestOwner(const World& w, std::uint32_t group) {
  std::optional<std::uint32_t> owner;
  for (const Entity& e : w.entities) {
    if (e.Group == group) owner = std::max(owner.value_or(0), e.Owner);
  }
  return owner;
}

void forceKES2References(World& w, std::uint32_t group, bool has_group, EntityID unit,
                         bool has_unit, EntityID unit2, bool has_unit2) {
  if (has_group) {
    if (auto owner = largestOwner(w, group)) setKES2GroupForced(w, *owner, group, true);
  }
  for (const auto& [id, present] : {std::pair{unit, has_unit}, std::pair{unit2, has_unit2}}) {
    if (!present) continue;
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0) continue;
    const Entity& e = w.entities[static_cast<std::size_t>(i)];
    setKES2GroupForced(w, e.Owner, e.Group, true);
  }
}

bool kes2CellEffect(const World& w, std::uint16_t key, std::uint32_t layer) {
  if (layer >= 6) return false;
  static const data::SpellGameProfile catalogue = data::GameProfile(1);
  for (const CellEffect& e : w.effects) {
    if (e.Spell == 0 || e.Spell > catalogue.Spells.size()) continue;
    const AreaArmRow* row = areaArmRow(catalogue.Spells[e.Spell - 1u].Arm);
    if (row == nullptr || row->layerSlot < 0 || static_cast<std::uint32_t>(row->layerSlot) != layer)
      continue;
    if (std::find(e.Cells.begin(), e.Cells.end(), key) != e.Cells.end()) return true;
  }
  return false;
}

// Check rows.

Result<std::optional<std::int32_t>> standingStructures(World& w, const ScriptCheck& c) {
  if (!c.HasPlayer) return std::nullopt;
  std::int32_t n = 0;
  for (const Structure& s : w.structures) {
    if (s.Owner == c.Player && static_cast<std::int16_t>(s.Field42) > 0) ++n;
  }
  return n;
}

Result<std::optional<std::int32_t>> relocateFirstOccupant(World& w, const ScriptCheck& c) {
  const auto& a = c.Args;
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    const Entity& e = w.entities[i];
    if (e.OffMap || e.Domain != 0 || e.X != (a[0] & 0xFF) || e.Y != (a[1] & 0xFF)) continue;
    // Counts whether or not the unit could be placed there.
    relocateActor(w, i, a[2] & 0xFF, a[3] & 0xFF, nullptr);
    return 1;
  }
  return 0;
}

Result<std::optional<std::int32_t>> scenarioEntry(World& w, const ScriptCheck& c) {
  const auto i = bankIndex(w, c.Args[0]);
  return i ? w.kes2->Scenario[*i] : 0;
}

Result<std::optional<std::int32_t>> objectiveEntry(World& w, const ScriptCheck& c) {
  const auto i = bankIndex(w, std::int64_t{kObjectiveBase} + c.Args[0]);
  return i ? w.kes2->Scenario[*i] : 0;
}

Result<std::optional<std::int32_t>> cellLayer(World& w, const ScriptCheck& c) {
  const auto& a = c.Args;
  return kes2CellEffect(w, cellKey(a[0], a[1]), static_cast<std::uint32_t>(a[2])) ? 1 : 0;
}

Result<std::optional<std::int32_t>> unitHasEffect(World& w, const ScriptCheck& c) {
  const std::optional<Entity> e = scriptEntity(w, c.Unit, c.HasUnit);
  if (!e) return std::nullopt;
  for (const AttachedEffect& a : w.attached) {
    if (a.Target == e->ID && (a.Spell & 31) == (c.Args[0] & 31)) return 1;
  }
  return 0;
}

Result<std::optional<std::int32_t>> unitAtRest(World& w, const ScriptCheck& c) {
  const std::optional<Entity> e = scriptEntity(w, c.Unit, c.HasUnit);
  if (!e) return std::nullopt;
  if (e->X != c.Args[1] || e->Y != c.Args[2]) return 0;
  if (w.savedMotion) return errs::fail("sim: game-form motion records are not available yet");
  return e->Transit == 0 ? 1 : 0;
}

// Instant rows.

Status countUp(World& w, CastObservation*, const ScriptInstant&) {
  setRegisterAt(
      w, kCounterRegister,
      static_cast<std::int32_t>(static_cast<std::uint32_t>(registerAt(w, kCounterRegister)) + 1u));
  return {};
}

Status message(World&, CastObservation* observer, const ScriptInstant& in) {
  if (observer) observer->scriptMessages.push_back(in.Args[0]);
  return {};
}

Status setLost(World& w, CastObservation*, const ScriptInstant& in) {
  w.lost = static_cast<std::uint32_t>(in.Args[0]);
  return {};
}

Status moveItem(World& w, CastObservation*, const ScriptInstant& in) {
  return moveScriptItem(w, in);
}

Status moveUnit(World& w, CastObservation* observer, const ScriptInstant& in) {
  if (!in.HasUnit) return {};
  const std::int64_t i = indexOfEntity(w.entities, in.Unit);
  if (i < 0) return {};
  const auto row = static_cast<std::size_t>(i);
  if (!Alive(w.entities[row]) || w.entities[row].OffMap) return {};
  relocateActor(w, row, in.Args[0] & 0xFF, in.Args[1] & 0xFF, observer);
  if (!computerControlledUnit(w, w.entities[row])) return {};
  return standScriptedUnit(w, row, 11, 0);
}

Status outpostCountdown(World& w, CastObservation*, const ScriptInstant& in) {
  const bool named = in.HasGroup || in.LateGroup;
  SetOutpostCountdown(w, named ? in.Group : static_cast<std::uint32_t>(in.Args[0]),
                      named ? in.Args[0] : in.Args[1]);
  return {};
}

Status setScenario(World& w, CastObservation*, const ScriptInstant& in) {
  if (const auto i = bankIndex(w, in.Args[0])) w.kes2->Scenario[*i] = in.Args[1];
  return {};
}

Status objective(World& w, CastObservation* observer, const ScriptInstant& in) {
  const auto i = bankIndex(w, std::int64_t{kObjectiveBase} + in.Args[0]);
  if (!i) return {};
  std::int32_t& v = w.kes2->Scenario[*i];
  auto say = [observer](std::int32_t m) {
    if (observer) observer->scriptMessages.push_back(m);
  };
  switch (in.Args[1]) {
    case 1:
      if (v == 0) v = 1;
      return {};
    case 2: {
      if (v == 4) return {};
      const bool told = (v & 2) != 0;
      v = 3;
      if (!told) say(253);
      return {};
    }
    case 4:
      v = 5;
      say(254);
      return {};
    default:
      v = in.Args[1];
      return {};
  }
}

Status nothing(World&, CastObservation*, const ScriptInstant&) {
  return {};
}

Status takeItemEverywhere(World& w, CastObservation*, const ScriptInstant& in) {
  if (!in.HasItem) return {};
  for (std::size_t i = 0, n = w.entities.size(); i < n && i < w.entities.size(); ++i) {
    if (w.entities[i].OffMap) continue;
    ScriptInstant take;
    take.Op = 13;
    take.Unit = w.entities[i].ID;
    take.HasUnit = true;
    take.Item = in.Item;
    take.HasItem = true;
    VM_CHECK(destroyScriptItem(w, take));
  }
  return {};
}

Status releaseGroup(World& w, CastObservation*, const ScriptInstant& in) {
  if (!in.HasGroup) return {};
  if (auto owner = largestOwner(w, in.Group)) setKES2GroupForced(w, *owner, in.Group, false);
  return {};
}

}  // namespace

std::array<std::int32_t, kScenarioEntries> newScenarioBank() {
  std::array<std::int32_t, kScenarioEntries> bank{};
  bank[768] = 10;
  return bank;
}

void initializeKES2Script(World& w) {
  // 1.
  w.game = newGameProfile(dialectOf(w.script.get()));
  w.kes2.reset();
  // 2.
  if (w.script && !w.game.structureOwners) {
    for (Structure& s : w.structures) s.Owner = 0;
  }
  // 3.
  if (w.game.buildingCasters == 0) {
    w.buildingCasters.clear();
    w.authoredBuildingCasters.clear();
  } else if (!w.authoredBuildingCasters.empty()) {
    w.buildingCasters = std::move(w.authoredBuildingCasters);
    w.authoredBuildingCasters.clear();
  }
  // 4 to 6.
  if (!w.game.holdsScriptState) return;
  Kes2ScriptState s;
  s.Scenario = newScenarioBank();
  for (const GroupAI& g : w.groups) s.Groups.push_back({g.owner, g.group, false});
  w.kes2 = std::move(s);
  // 7.
  if (!w.script) return;
  const ScriptRef program = w.script;
  for (const ScriptCheck& c : program->Checks()) {
    if (c.Op == 1) continue;
    forceKES2References(w, c.Group, c.HasGroup, c.Unit, c.HasUnit, c.Unit2, c.HasUnit2);
  }
  for (const ScriptInstant& in : program->Instants()) {
    forceKES2References(w, in.Group, in.HasGroup, in.Unit, in.HasUnit, in.Unit2, in.HasUnit2);
  }
}

void setKES2GroupForced(World& w, std::uint32_t owner, std::uint32_t group, bool forced) {
  if (!w.kes2) return;
  auto& list = w.kes2->Groups;
  const auto it =
      std::lower_bound(list.begin(), list.end(), std::pair{owner, group},
                       [](const Kes2GroupActivity& a, std::pair<std::uint32_t, std::uint32_t> k) {
                         return std::pair{a.Owner, a.Group} < k;
                       });
  if (it != list.end() && it->Owner == owner && it->Group == group) it->Forced = forced;
}

std::pair<std::int32_t, bool> KES2ScenarioValue(const World& w, std::int64_t index) {
  const auto i = bankIndex(w, index);
  if (!i) return {0, false};
  return {w.kes2->Scenario[*i], true};
}

bool SetKES2ScenarioState(World& w, const std::array<std::int32_t, kScenarioEntries>& bank) {
  if (!w.kes2) return false;
  w.kes2->Scenario = bank;
  return true;
}

ScriptRowMaps secondGameScriptRows() {
  ScriptRowMaps rows;
  rows.check = {{20, standingStructures}, {22, relocateFirstOccupant},
                {23, scenarioEntry},      {24, objectiveEntry},
                {25, cellLayer},          {26, unitHasEffect},
                {27, unitAtRest}};
  rows.instant = {{1, countUp},      {2, message},
                  {5, setLost},      {11, moveItem},
                  {27, moveUnit},    {31, outpostCountdown},
                  {35, setScenario}, {36, objective},
                  {37, nothing},     {38, takeItemEverywhere},
                  {39, releaseGroup}};
  return rows;
}

}  // namespace vellmark::sim
