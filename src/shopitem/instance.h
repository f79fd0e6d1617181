// The item value as the mission world holds it, in the fields the shops fill and read. The
// simulation keeps its items in this form; these records sit below it so that the shops can
// make and inspect items without depending on the simulation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vellmark::shopitem {

struct ItemEffect {
  std::uint8_t Kind = 0;
  std::uint8_t Mode = 0;
  std::uint32_t Operand = 0;
  friend bool operator==(const ItemEffect&, const ItemEffect&) = default;
};

struct SourceWeaponDefinition {
  bool Present = false;
  std::int32_t AttackType = 0;
  std::int32_t Hands = 0;
  std::int32_t Charge = 0;
  std::int32_t Relax = 0;
  std::int32_t Suitable = 0;
  friend bool operator==(const SourceWeaponDefinition&, const SourceWeaponDefinition&) = default;
};

struct SourceItemSpell {
  bool Present = false;
  std::uint8_t ID = 0;
  std::uint8_t Range = 0;
  std::uint8_t Defensive = 0;
  std::uint16_t ManaCost = 0;
  friend bool operator==(const SourceItemSpell&, const SourceItemSpell&) = default;
};

// The installed game's own equipment record of an item; all zero (Class 0) when it has none.
struct SourceEquipment {
  std::uint8_t Class = 0;  // 0 none, 1 weapon, 2 armour, 3 shield
  std::uint8_t DefinitionRow = 0;
  std::uint8_t OwnKind = 0;
  std::array<std::uint8_t, 24> Attack{};
  std::array<std::uint8_t, 22> Defence{};
  SourceWeaponDefinition Definition;
  SourceItemSpell Spell;
  bool EffectsUnsupported = false;
  friend bool operator==(const SourceEquipment&, const SourceEquipment&) = default;
};

// The installed game's 40-byte object token.
struct SavedObjectToken {
  std::array<std::uint8_t, 12> Position{};
  std::uint32_t RuntimeID = 0;
  std::uint8_t T0C = 0;
  std::uint16_t T0E = 0;
  std::uint32_t T08 = 0;
  std::uint16_t T18 = 0;
  std::uint32_t T1C = 0;  // the price word
  std::uint32_t Identity = 0;
  std::uint32_t Reference = 0;
  friend bool operator==(const SavedObjectToken&, const SavedObjectToken&) = default;
};

// The game's own record kept with an unregistered item.
struct NativeItemRecord {
  std::uint8_t Class = 0;
  SavedObjectToken Token;
  std::uint8_t F45 = 0;
  std::uint8_t F46 = 0;
  std::uint8_t F47 = 0;
  std::uint16_t F48 = 0;
  friend bool operator==(const NativeItemRecord&, const NativeItemRecord&) = default;
};

// One item of the mission world. A copy is deep: it owns its effects and native record.
struct ItemInstance {
  std::uint64_t ObjectID = 0;  // 0 when the item has no object identity
  std::uint16_t Code = 0;
  std::uint8_t Kind = 0;
  std::vector<ItemEffect> Effects;
  std::int32_t Price = 0;
  std::int16_t Weight = 0;
  bool WeightPresent = false;
  shopitem::SourceEquipment SourceEquipment;
  std::optional<NativeItemRecord> NativeRecord;
  friend bool operator==(const ItemInstance&, const ItemInstance&) = default;
};

}  // namespace vellmark::shopitem
