#include "sim/summons.h"

#include <algorithm>
#include <map>
#include <vector>

#include "exact/exact.h"
#include "sim/casting.h"
#include "sim/deadpool.h"
#include "sim/death.h"
#include "sim/occupancy.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr EntityID kNoUnit = 0xFFFFFFFF;
constexpr std::int32_t kSummonFelled = -10000;
constexpr std::size_t kAstralSkill = 5;
constexpr std::int32_t kMostSummonLevel = 4;
constexpr std::int32_t kSummonSpread = 6;
constexpr ActorCreationProfile kSummonCreation{
    .suppressRewards = true, .guards = true, .pooled = true};

// Into the placement margin of eight cells, upper bound first: on a map too small for the
// margin the cell may lie off the map, and then it is never placeable.
std::int32_t marginClamp(std::int32_t v, std::int32_t extent) {
  return std::max(std::min(v, extent - 9), 8);
}

std::optional<Cell> placeable(const World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const std::int32_t cx = marginClamp(x, w.bounds.Width);
  const std::int32_t cy = marginClamp(y, w.bounds.Height);
  if (cx >= w.bounds.Width || cy >= w.bounds.Height) return std::nullopt;
  if (!placementOpen(w, row, cx, cy)) return std::nullopt;
  return Cell{cx, cy};
}

}  // namespace

void DeclareSpellCreatures(World& w, std::span<const SpellCreature> creatures) {
  w.spellCreatures.assign(creatures.begin(), creatures.end());
}

std::vector<SpellCreature> SpellCreatures(const World& w) {
  return w.spellCreatures;
}

std::string summonName(std::int32_t kind, std::int32_t astral) {
  static constexpr const char* kKinds[] = {"Squirrel", "Turtle", "Foot_Animated"};
  std::string name = kKinds[std::clamp(kind, 0, 2)];
  const std::int32_t level = std::clamp(astral / 25 + 1, 1, kMostSummonLevel);
  if (level > 1) name += "." + std::to_string(level);
  return name;
}

const SpellCreature* spellCreatureNamed(const World& w, std::string_view name) {
  const auto it = std::ranges::find(w.spellCreatures, name, &SpellCreature::Name);
  return it != w.spellCreatures.end() ? &*it : nullptr;
}

Result<bool> castSummon(World& w, std::size_t caster) {
  const std::int32_t kind = w.rng.uniform(2);
  const Entity& c = w.entities[caster];
  const SpellCreature* creature = spellCreatureNamed(w, summonName(kind, c.Skill[kAstralSkill]));
  if (creature == nullptr) return false;
  const SpellCreature made = *creature;
  Entity unit = made.Actor;
  unit.Owner = c.Owner;
  unit.summonKey = exact::wrapUint32(std::int64_t{c.ID} + 1);
  const std::int32_t x = c.X;
  const std::int32_t y = c.Y;
  const ActorCreationProfile profile = poolCreation(w, kSummonCreation);
  const auto id = createActor(w, made.Pack, x, y, secondPlacement(x, y, kSummonSpread), true,
                              std::move(unit), made.Worn, profile);
  if (!id) return false;
  if (w.castObservation != nullptr) {
    w.castObservation->createdActors.push_back(CreatedActor{.ID = *id, .Name = made.Name});
  }
  return true;
}

CellChooser secondPlacement(std::int32_t cx, std::int32_t cy, std::int32_t spread) {
  return [cx, cy, spread](const World& world, std::size_t row) -> std::optional<Cell> {
    // The chooser draws from the world it is handed, as creation does on its working copy.
    World& w = const_cast<World&>(world);
    const std::int32_t h = spread / 2;
    const std::int32_t tries = spread * spread / 2 + 2;
    for (std::int32_t i = 0; i < tries; ++i) {
      const std::int32_t f = w.rng.uniform(spread);
      const std::int32_t g = w.rng.uniform(spread);
      if (auto c = placeable(w, row, cx - h + g, cy - h + f)) return c;
    }
    if (spread == 0) return std::nullopt;
    for (std::int32_t x = cx - h; x <= cx + h; ++x) {
      for (std::int32_t y = cy - h; y <= cy + h; ++y) {
        if (auto c = placeable(w, row, x, y)) return c;
      }
    }
    return std::nullopt;
  };
}

std::optional<std::array<EntityID, 2>> summonIDs(const World& w, std::int64_t caster,
                                                 std::int64_t target, const SpellRule& rule) {
  if (!armRowOf(rule).summon) return std::nullopt;
  const auto id = [&](std::int64_t i) {
    return i >= 0 && i < static_cast<std::int64_t>(w.entities.size())
               ? w.entities[static_cast<std::size_t>(i)].ID
               : kNoUnit;
  };
  return std::array<EntityID, 2>{id(caster), id(target)};
}

std::array<std::int64_t, 2> summonIndices(const World& w,
                                          const std::optional<std::array<EntityID, 2>>& ids,
                                          std::int64_t caster, std::int64_t target) {
  if (!ids) return {caster, target};
  return {indexOfEntity(w.entities, (*ids)[0]), indexOfEntity(w.entities, (*ids)[1])};
}

Status summonCapPass(World& w) {
  std::map<EntityID, std::int64_t> counts;
  for (const Entity& e : w.entities) {
    if (e.summonKey != 0) ++counts[e.summonKey];
  }
  std::vector<EntityID> marked;
  for (const auto& [key, n] : counts) {
    if (w.rng.uniform(99) + 1 < n) marked.push_back(key);
  }
  // The first unit of each marked key, by identity, before any is felled.
  std::vector<EntityID> felled;
  for (const Entity& e : w.entities) {
    auto it = std::find(marked.begin(), marked.end(), e.summonKey);
    if (e.summonKey == 0 || it == marked.end()) continue;
    felled.push_back(e.ID);
    marked.erase(it);
  }
  for (EntityID id : felled) {
    const std::int64_t i = indexOfEntity(w.entities, id);
    if (i < 0) continue;
    Entity& e = w.entities[static_cast<std::size_t>(i)];
    e.HP = kSummonFelled;
    if (e.ActorLoad.Source.Class != 0) e.ActorLoad.Source.Stats[8] = exact::wrapUint16(e.HP);
    VM_CHECK(clearFelled(w, static_cast<std::size_t>(i)));
  }
  return {};
}

}  // namespace vellmark::sim
