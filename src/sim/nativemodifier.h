// The game's own modifier block of a unit (what worn items and effects add to its base values),
// changed the way the game changes it: each worn item and each item effect applies as a delta,
// and every byte tracks whether its value is still known. A value that cannot be followed exactly
// becomes unknown instead of being guessed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "errs/errs.h"
#include "shopitem/instance.h"
#include "sim/ids.h"
#include "sim/source.h"

namespace vellmark::sim {

struct Entity;
struct World;

inline constexpr std::size_t kModifierBytes = 64;

// What one worn item brings to an update: its equipment record and which of its bytes are known.
struct NativeEquipmentOperands {
  shopitem::SourceEquipment SourceEquipment;
  std::array<bool, 24> KnownAttack{};
  std::array<bool, 22> KnownDefence{};
  bool KnownDefinition = false;
  std::uint16_t Skill = 0;
  bool KnownSkill = true;
};

// The working record of one update of a modifier block.
struct NativeModifierEquipmentUpdate {
  std::array<std::uint8_t, kModifierBytes> Modifier{};
  std::array<bool, kModifierBytes> Known{};

  void store(std::size_t i, std::uint8_t v);
  void invalidate(std::size_t i);
  // Adds s (+1 or -1) times d to byte i, without carry.
  void byteDelta(std::size_t i, int s, std::uint8_t d, bool dk);
  // Adds s times the little-endian word d0, d1 to the word at i, i + 1, carrying into the high
  // byte only when the carry is known.
  void wordDelta(std::size_t i, int s, std::uint8_t d0, std::uint8_t d1, bool dk0, bool dk1);
  // The weapon rules of a weapon put on (s = +1) or taken off (s = -1).
  void weapon(int s, const NativeEquipmentOperands& op);
  void weaponToHit(int s, const NativeEquipmentOperands& op);

  friend bool operator==(const NativeModifierEquipmentUpdate&,
                         const NativeModifierEquipmentUpdate&) = default;
};

// The working record of a basis: its modifier bytes, known where the block is present and its
// bit is set.
NativeModifierEquipmentUpdate modifierUpdateOf(const NativeActorBasis& basis);

// The operands of an item for a unit whose first skill is `skill`; an item without a record
// takes its class from its code, with nothing known.
NativeEquipmentOperands nativeEquipmentOperands(std::int32_t skill,
                                                const shopitem::ItemInstance& item);

// What one item (op 1 put on, op 2 taken off) does to the modifier bytes; on error nothing.
Result<NativeModifierEquipmentUpdate> UpdateNativeModifierEquipment(
    std::uint8_t op, const std::array<std::uint8_t, kModifierBytes>& modifier,
    const std::array<bool, kModifierBytes>& known, const NativeEquipmentOperands& operands);

// What an item's effects add (sign +1) or take back (sign -1) on the unit's basis; a unit with a
// game-form record keeps its values there and is left alone.
void nativeItemEffects(Entity& e, int sign, const shopitem::ItemInstance& item);

// A basis held outside a world with one item put on (op 1) or taken off (op 2); any other op
// leaves it as it is. An item without a record takes its class from its code.
NativeActorBasis UpdateNativeEquipmentBasis(std::uint8_t op, std::int32_t skill, bool humanoid,
                                            bool class_present, bool fighter,
                                            NativeActorBasis basis,
                                            const shopitem::ItemInstance& item);
// A basis held outside a world whose worn slot went from the old item to the new one: a replaced
// item comes off and the new one goes on; the same object with other effects changes only
// those.
NativeActorBasis UpdateNativeEquipmentChangeBasis(std::int32_t skill, bool humanoid,
                                                  bool class_present, bool fighter,
                                                  NativeActorBasis basis,
                                                  const shopitem::ItemInstance& old_item,
                                                  const shopitem::ItemInstance& new_item);

// The world's forms: the unit at the row puts an item on (op 1) or takes it off (op 2); an item
// without a record takes the world's constructor of its code first.
void applyNativeEquipmentBasis(World& w, std::size_t row, std::uint8_t op,
                               const shopitem::ItemInstance& item);
// The unit's worn slot went from the old item to the new one; the weapon arm is formed again
// when the unit keeps a modifier block.
void applyNativeEquipmentChange(World& w, std::size_t row, const shopitem::ItemInstance& old_item,
                                const shopitem::ItemInstance& new_item);
// Fills the unknown weapon-arm bytes of the unit's modifier block from what its worn items add.
void reformNativeWeaponArm(World& w, std::size_t row);

using SourceEquipmentConstructor =
    std::function<shopitem::SourceEquipment(const shopitem::ItemInstance&)>;
// The unit's basis with its weapon arm formed from its worn items, items without a record built
// by the world's constructor, else by the given one; and whether the given one was called. An
// empty basis and false for a unit that is not in the world's worn table.
std::pair<NativeActorBasis, bool> WornWeaponArm(const World& w, EntityID id,
                                                const SourceEquipmentConstructor& construct);
// The basis with each unknown weapon-arm byte that the worn items, put on a zero block, make
// known; known bytes are never overwritten.
NativeActorBasis formNativeWeaponArm(std::int32_t skill, bool humanoid, bool class_present,
                                     bool fighter, NativeActorBasis basis,
                                     std::span<const shopitem::ItemInstance, 12> items);

}  // namespace vellmark::sim
