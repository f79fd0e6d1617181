#include "mapload/siege.h"

#include "data/table.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "mapload/actordef.h"
#include "mapload/definitions.h"

namespace vellmark::mapload {

namespace {

// Hires are built as the game builds them in town: at the middle difficulty, whatever the
// mission's own.
constexpr std::int64_t kHireDifficulty = 2;

Result<SpawnBlock> campaignHireBlock(const data::Table* table, const PartyMember& member) {
  const int row = member.DefinitionRow;
  if (table == nullptr || table->Units == nullptr || row == 0 || row >= table->Units->Len()) {
    return errs::fail(gofmt::sprintf("campaign Unit row %d unavailable", row));
  }
  VM_TRY(UnitRowDefinition unit, unitRowDefinition(table, row, kHireDifficulty));
  return unitRowBlock(member.Class, row, table, unit.Def, unit.Worn);
}

}  // namespace

zmp::Unit siegePlacement(const PartyMember& member) {
  zmp::Unit unit;
  unit.ClassID = exact::wrapInt16(member.Class);
  unit.ClassSubID = exact::wrapUint16(member.FigureFace);
  return unit;
}

Result<SiegeDefinition> siegeDefinition(const data::Table* table, const PartyMember& member) {
  Result<SpawnBlock> block =
      member.Membership().Is(MembershipHire)
          ? campaignHireBlock(table, member)
          : blockFor(table, kHireDifficulty, std::nullopt, siegePlacement(member));
  if (!block) return std::unexpected(std::move(block).error());
  sim::ActorDefinition def = actorDefinition(*block, table);
  return SiegeDefinition{std::move(def), std::move(*block)};
}

}  // namespace vellmark::mapload
