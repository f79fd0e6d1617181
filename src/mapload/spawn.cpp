#include "mapload/spawn.h"

#include <algorithm>
#include <vector>

#include "data/equipment.h"
#include "data/table.h"
#include "exact/exact.h"
#include "mapload/itemeffects.h"
#include "mapload/loadout.h"
#include "mapload/memberitems.h"
#include "mapload/partystock.h"

namespace vellmark::mapload {

namespace {

constexpr std::int32_t kDefaultHealth = 100;
constexpr std::int32_t kSlowestStep = 6;
constexpr std::int64_t kCarriedCap = 64000;
constexpr std::int32_t kCappedLoad = 32000;

// A pool raised or lowered by a bonus, never above the derived maximum when the column gives
// one, else never above the pool itself.
std::int32_t withBonus(std::int32_t pool, std::int32_t bonus, bool column, std::int32_t max) {
  if (bonus == 0) return pool;
  const std::int32_t ceiling = column && max > 0 ? max : pool;
  return std::min(ceiling, exact::addWrap32(pool, bonus));
}

std::int32_t itemWeight(const data::Table* table, const ItemInstance& item) {
  if (item.WeightPresent) return item.Weight;
  if (item.Code == 0 || table == nullptr) return 0;
  const auto weight =
      data::ItemCodeWeight(data::ItemCode{item.Code}, table->Shapes, table->Materials,
                           table->Armors, table->Shields, table->Weapons);
  return weight && *weight ? **weight : 0;
}

}  // namespace

SpawnValues partySpawn(const PartyMember& member, const data::Loadout& loadout) {
  const data::Profile& p = member.Profile;
  SpawnValues out;
  out.Derived = member.Hero.Recompute(p, loadout);
  out.Derived.RotationSpeed = out.Derived.Speed & 0xFF;
  const data::Derived& d = out.Derived;
  out.Health = p.HealthColumn && d.HealthMax > 0 ? d.HealthMax : kDefaultHealth;
  out.Mana = p.ManaColumn && d.ManaMax > 0 ? d.ManaMax : 0;
  return out;
}

std::uint8_t spawnSpeedWord(std::int32_t load, const data::Derived& derived) {
  const std::int32_t speed = derived.Speed;
  const std::int32_t capacity = derived.Capacity;
  if (speed <= 0 || capacity <= 0) return static_cast<std::uint8_t>(speed);
  auto v = static_cast<std::int16_t>(static_cast<std::uint32_t>(speed - derived.SpeedModifier));
  if (load >= capacity) {
    const std::uint32_t steps =
        static_cast<std::uint32_t>(load) / static_cast<std::uint32_t>(capacity);
    v = static_cast<std::int16_t>(static_cast<std::uint32_t>(v) - steps);
    if (v < kSlowestStep) v = kSlowestStep;
  }
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(derived.SpeedModifier + v));
}

std::int32_t PartyLoad(const data::Table* table, const PartyMember& member) {
  if (member.Carry && member.Carry->LiveLoad) return member.Carry->LiveLoad->Load;
  std::uint32_t worn = 0;
  for (const ItemInstance& item : MemberItemEquipment(table, member)) {
    worn += static_cast<std::uint32_t>(itemWeight(table, item));
  }
  std::uint32_t carried = 0;
  for (const ItemInstance& item : MemberCarriedItems(table, member)) {
    carried += static_cast<std::uint32_t>(itemWeight(table, item));
  }
  const auto c = static_cast<std::int32_t>(carried);
  if (c >= kCarriedCap) return kCappedLoad;
  return exact::addWrap32(static_cast<std::int32_t>(worn), c / 2);
}

Result<SpawnValues> PartySpawnWithTable(const data::Table* table, const PartyMember& member) {
  auto original = originalHumanSpawn(table, member);
  if (!original) return std::unexpected(original.error());
  if (*original) return **original;
  WornList worn = MemberItemEquipment(table, member);
  std::vector<ItemInstance> carried = MemberCarriedItems(table, member);
  NormalizeShieldLoadout(&worn, &carried, table);
  data::Loadout loadout = PartyLoadout(table, member);
  ApplyItemEffects(&loadout, member.Profile.Fighter, worn);
  SpawnValues out = partySpawn(member, loadout);
  out.Derived.RotationSpeed = spawnSpeedWord(PartyLoad(table, member), out.Derived);
  const PoolEffects pools = EquippedPoolEffects(worn);
  out.Health =
      withBonus(out.Health, pools.Health, member.Profile.HealthColumn, out.Derived.HealthMax);
  out.Mana = withBonus(out.Mana, pools.Mana, member.Profile.ManaColumn, out.Derived.ManaMax);
  return out;
}

}  // namespace vellmark::mapload
