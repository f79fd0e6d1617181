#include "mapload/carryhistory.h"

#include "exact/exact.h"
#include "mapload/memberitems.h"
#include "mapload/partypotions.h"
#include "mapload/sourceitems.h"
#include "sim/nativemodifier.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kBaseSkillBytes = 4;  // skills 1 to 5 as 16-bit words
constexpr std::size_t kHealthRegenByte = 10, kManaRegenByte = 14;
constexpr std::uint64_t kRegenKnown = 0xcc00;

void putWord(std::uint8_t* at, std::int64_t v) {
  const std::uint16_t w = exact::wrapUint16(v);
  at[0] = static_cast<std::uint8_t>(w & 0xFF);
  at[1] = static_cast<std::uint8_t>(w >> 8);
}

}  // namespace

Status updateNativePartyHistory(PartyMember* member, const data::Table* table, bool body_and_skills,
                                const PartyMember& before) {
  if (!before.Carry || !before.Carry->NativeHistory || !member->Carry) return {};
  NativeCarryHistory history =
      member->Carry->NativeHistory ? *member->Carry->NativeHistory : *before.Carry->NativeHistory;
  const WornList old_items = MemberItemEquipment(table, before);
  const WornList new_items = MemberItemEquipment(table, *member);
  VM_TRY(const SpawnValues display, PartyDisplayWithTable(table, before));

  // Items put on go first, so that a swap never passes through an empty slot.
  for (const bool emptied : {false, true}) {
    for (std::size_t slot = 0; slot < new_items.size(); ++slot) {
      if ((new_items[slot] == ItemInstance{}) != emptied) continue;
      if (old_items[slot] == new_items[slot]) continue;
      history.Basis = sim::UpdateNativeEquipmentChangeBasis(
          display.Derived.Skill[0], true, history.Class.Present, history.Class.Fighter,
          std::move(history.Basis), SourceConstructedItem(table, old_items[slot]),
          SourceConstructedItem(table, new_items[slot]));
    }
  }

  if (body_and_skills) {
    VM_TRY(const SpawnValues now, PartyDisplayWithTable(table, *member));
    sim::NativeActorBasis& basis = history.Basis;
    if (member->Hero.Stats.Body != before.Hero.Stats.Body) {
      basis.BodyPresent = true;
      basis.BodyKnown = true;
      basis.Body = exact::wrapUint16(now.Derived.Stats.Body);
    }
    if (basis.BasePresent) {
      for (std::size_t s = 1; s <= 5; ++s) {
        const std::size_t at = kBaseSkillBytes + 2 * (s - 1);
        putWord(&basis.Base[at], member->Hero.Skill[s]);
        basis.BaseKnown |= 3u << at;
      }
    }
    if (basis.ModifierPresent) {
      putWord(&basis.Modifier[kHealthRegenByte], now.Derived.HealthRegeneration);
      putWord(&basis.Modifier[kManaRegenByte], now.Derived.ManaRegeneration);
      basis.ModifierKnown |= kRegenKnown;
    }
  }
  member->Carry->NativeHistory = std::move(history);
  return {};
}

}  // namespace vellmark::mapload
