#include "mapload/siege.h"

#include "data/table.h"
#include "exact/exact.h"
#include "gofmt/gofmt.h"
#include "mapload/actorbasis.h"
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

Result<SiegeHire> SiegeHireActor(const data::Table* table, std::int32_t identity,
                                 const PartyMember& member) {
  const Membership membership = member.Membership();
  if (!membership.Units) {
    const std::int64_t type = membership.Is(MembershipMercenary) ? membership.Identity : 0;
    return errs::fail(gofmt::sprintf("mapload: tavern type %d is not a siege hire", type));
  }
  VM_TRY(const SiegeDefinition siege, siegeDefinition(table, member));
  const sim::Entity made = sim::NewActor(siege.Definition, sim::ActorPlacement{.Owner = 1});
  // A campaign hire stands for its Units row, not for a placement.
  const std::optional<zmp::Unit> unit =
      membership.Is(MembershipHire) ? std::nullopt : std::optional(siegePlacement(member));
  const auto bound_identity = static_cast<std::uint32_t>(identity == 0 ? 1 : identity);
  VM_TRY(const ConstructedActor based,
         ConstructActorBasis(unit ? &*unit : nullptr, table, bound_identity, 1, nullptr, 0, made,
                             member));
  SiegeHire out{ConstructActorLoad({}, based.Actor, siege.Block.Worn), siege.Block.Worn};
  std::array<std::uint16_t, 14>& stats = out.Actor.ActorLoad.Source.Stats;
  if (stats[sim::kSourceWeight] == 0) stats[sim::kSourceWeight] = stats[sim::kSourceLoad];
  return out;
}

}  // namespace vellmark::mapload
