#include "mapload/unitrows.h"

#include <algorithm>

#include "data/humans.h"
#include "data/table.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kTypeParam = 29, kSubClassParam = 30, kKindParam = 55, kServerParam = 24;

}  // namespace

std::int32_t largestSkill(const std::array<std::int32_t, 6>& skill) {
  std::int32_t best = 1;
  for (std::int32_t i = 2; i <= 5; ++i) {
    if (skill[static_cast<std::size_t>(i)] > skill[static_cast<std::size_t>(best)]) best = i;
  }
  return best;
}

int findUnitByName(const data::Collection* units, std::string_view name) {
  if (units == nullptr || name.empty()) return 0;
  for (int row = 1; row < units->Len(); ++row) {
    if (units->EntryName(row) == name) return row;
  }
  return 0;
}

UnitRowDef unitRowDef(const data::Collection* units, int row) {
  UnitRowDef out;
  out.Row = row;
  if (units == nullptr || row <= 0 || row >= units->Len()) return out;
  auto def = data::NewUnitDef(units->EntryName(row), units->EntryParams(row));
  if (!def) return out;
  out.Def = *def;
  out.Ok = true;
  return out;
}

UnitRowDef ghostRow(const data::Collection* units) {
  return unitRowDef(units, findUnitByName(units, "Ghost"));
}

UnitRowDef unplacedUnitRow(const data::Collection* units, std::int32_t type) {
  const UnitRowDef ghost = ghostRow(units);
  if (ghost.Ok && ghost.Row <= 255 && ghost.Def.TypeID == type) return ghost;
  if (units == nullptr) return {};
  for (int row = 1; row < units->Len(); ++row) {
    if (units->EntryName(row).empty()) continue;
    const std::vector<std::int32_t> p = units->EntryParams(row);
    if (p.size() > kSubClassParam && p[kTypeParam] == type && p[kSubClassParam] == 1) {
      return unitRowDef(units, row);
    }
  }
  return {};
}

ActorKind RowActorKind(bool human, int row, const data::Table* table) {
  if (table == nullptr || !table->ActorKindWords) return {};
  const data::Collection* rows = human ? table->Humans : table->Units;
  if (rows == nullptr || row < 0 || row >= rows->Len()) return {};
  const std::vector<std::int32_t> p = rows->EntryParams(row);
  if (!human) {
    return {static_cast<std::uint16_t>(p.size() > kKindParam ? p[kKindParam] : 0), 0};
  }
  ActorKind out;
  if (p.size() > kServerParam && p[kServerParam] != -1) {
    std::uint32_t low = static_cast<std::uint32_t>(p[kServerParam]) & 0xFFFF;
    if (low > 10000) low = low / 10 % 1000;
    out.KindWord = static_cast<std::uint16_t>(low);
  }
  const std::string name = rows->EntryName(row);
  if (name.find("_Hero") != std::string::npos || name.find("Start_") != std::string::npos) {
    if (auto def = data::NewHumanDef(name, p)) out.MainSkill = largestSkill(def->Skill);
  }
  return out;
}

data::CreatureDifficulty CreatureDifficultyOf(const data::Table* table) {
  if (table == nullptr || !table->CreatureDifficulty) return {};
  return *table->CreatureDifficulty;
}

Result<data::UnitDef> Adjust(const data::CreatureDifficulty& d, std::int64_t difficulty,
                             data::UnitDef def) {
  // All in signed 32 bits; divisions truncate toward zero.
  switch (difficulty) {
    case 1: {
      // Both records in use have a positive denominator; one of 0 leaves the health alone.
      const std::int32_t product = exact::mulWrap32(def.HealthMax, d.EasyHealthNum);
      const std::int32_t health = d.EasyHealthDen == 0
                                      ? def.HealthMax
                                      : exact::wrapInt32(std::int64_t{product} / d.EasyHealthDen);
      def.HealthMax = health;
      def.Health = health;
      if (d.EasyHalvesWimpy) def.Wimpy >>= 1;
      return def;
    }
    case 2:
      return def;
    case 3: {
      def.Combat.Values.ToHit = exact::addWrap32(def.Combat.Values.ToHit, 50);
      def.Combat.Values.Defence = exact::addWrap32(def.Combat.Values.Defence, 50);
      const std::int32_t health = exact::mulWrap32(def.HealthMax, 3) / 2;
      def.HealthMax = health;
      def.Health = health;
      return def;
    }
    default:
      return errs::fail(gofmt::sprintf("mapload: difficulty %d is not 1, 2 or 3", difficulty));
  }
}

}  // namespace vellmark::mapload
