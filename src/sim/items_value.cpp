// Item values: equality, the unit rules, join forms and the checks of one item.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

std::int32_t effectValue(const ItemEffect& fx) {
  if (fx.Mode == 0 || fx.Mode == 8) return static_cast<std::int32_t>(fx.Operand);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(fx.Operand & 0xFFFF));
}

std::optional<Error> ValidateWeight(const ItemInstance& item) {
  if (item.Code == 0 && (item.SourceEquipment.Class != 0 || item.ObjectID != 0)) {
    return Error("sim: empty item has source equipment or object identity");
  }
  if (item.NativeRecord) {
    const NativeItemRecord& n = *item.NativeRecord;
    if (item.ObjectID != 0 || item.Code == 0 || n.Class > 3 || n.Token.T1C != 0) {
      return errorf(
          "sim: native Item record has no unregistered owner: code %04x, id %d, class %d, price "
          "word %d",
          item.Code, item.ObjectID, n.Class, n.Token.T1C);
    }
  }
  return itemWeightFault(item.Code, item.WeightPresent, item.Weight);
}

ItemInstance Clone(const ItemInstance& item) {
  return item;
}

ItemStack Clone(const ItemStack& stack) {
  return stack;
}

ItemInstance Instance(const ItemStack& stack) {
  return stack.Item;
}

bool Empty(const ItemInstance& item) {
  return item == ItemInstance{};
}

bool Empty(const ItemStack& stack) {
  return stack.Count == 0 && Empty(stack.Item);
}

bool HasEnchantment(const ItemInstance& item) {
  return !item.Effects.empty();
}

bool InnateWeapon(const ItemInstance& item) {
  const SourceEquipment& se = item.SourceEquipment;
  return se.Class == 1 && se.Definition.Present && se.Definition.Suitable == 0;
}

CastSpellOf CastSpell(const ItemInstance& item) {
  for (const ItemEffect& fx : item.Effects) {
    if (fx.Kind != kEffectWeaponSpell) continue;
    return {static_cast<std::uint16_t>(fx.Operand & 0xFFFF),
            static_cast<std::int16_t>(static_cast<std::uint16_t>(fx.Operand >> 16)), true};
  }
  return {};
}

namespace {

// The last two bytes of the attack block are the game's scratch and do not tell items apart.
bool equipmentEqualLoose(const SourceEquipment& a, const SourceEquipment& b) {
  if (a == b) return true;
  SourceEquipment x = a, y = b;
  x.Attack[22] = x.Attack[23] = 0;
  y.Attack[22] = y.Attack[23] = 0;
  return x == y;
}

bool nativeSameUnit(const std::optional<NativeItemRecord>& a,
                    const std::optional<NativeItemRecord>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  NativeItemRecord x = *a, y = *b;
  x.Token.Identity = y.Token.Identity = 0;
  x.Token.RuntimeID = y.Token.RuntimeID = 0;
  return x == y;
}

}  // namespace

bool ItemEqual(const ItemInstance& a, const ItemInstance& b) {
  if (a.Code != b.Code || a.WeightPresent != b.WeightPresent || a.Weight != b.Weight) return false;
  if (!equipmentEqualLoose(a.SourceEquipment, b.SourceEquipment)) return false;
  if (a.Kind == kKindPotion || b.Kind == kKindPotion) {
    if (a.Kind != b.Kind || a.Price != b.Price) return false;
  }
  return a.Effects == b.Effects;
}

bool StackStateEqual(const ItemStack& a, const ItemStack& b) {
  return a == b;
}

bool SameUnit(std::uint8_t rule, const ItemInstance& a, const ItemInstance& b) {
  switch (rule) {
    case 1:
      // Two items compared as stacks carry no count, so the whole states decide.
      return a == b;
    case 2: {
      if (a.Kind != b.Kind || a.Code != b.Code) return false;
      ItemInstance p = a, q = b;
      p.ObjectID = q.ObjectID = 0;
      p.Price = q.Price = 0;
      return ItemEqual(p, q);
    }
    case 3:
      return ItemEqual(a, b);
    case 4:
      return a.Price == b.Price && ItemEqual(a, b);
    case 5:
      return a.ObjectID == b.ObjectID && a.Price == b.Price && ItemEqual(a, b);
    case 6:
      return a.ObjectID == b.ObjectID;
    case 7:
      return a.Code == b.Code && a.Price == b.Price && a.Kind == b.Kind && ItemEqual(a, b) &&
             nativeSameUnit(a.NativeRecord, b.NativeRecord);
    case 8: {
      if (a.Code != b.Code) return false;
      ItemInstance p = a, q = b;
      p.SourceEquipment.Spell = q.SourceEquipment.Spell = {};
      return ItemEqual(p, q);
    }
    case 9:
      return a.Code == b.Code && a.Kind == b.Kind && a.Price == b.Price && a.Effects == b.Effects;
    default:
      // Every caller passes a fixed rule: another one is a fault of the program.
      std::fputs("sim: unknown item unit rule\n", stderr);
      std::abort();
  }
}

bool SameUnit(std::uint8_t rule, const ItemStack& x, const ItemStack& y) {
  return rule == 1 ? StackStateEqual(x, y) : SameUnit(rule, x.Item, y.Item);
}

JoinResult JoinForm(const ItemNormalise& normalise, const ItemInstance& held,
                    const ItemInstance& incoming) {
  if (incoming.WeightPresent == held.WeightPresent && incoming.Weight == held.Weight &&
      equipmentEqualLoose(incoming.SourceEquipment, held.SourceEquipment)) {
    return {incoming, true};
  }
  ItemInstance stripped = incoming;
  stripped.Weight = 0;
  stripped.WeightPresent = false;
  stripped.SourceEquipment = {};
  const ItemInstance n = normalise(stripped);
  if (incoming.WeightPresent || incoming.SourceEquipment.Class != 0) {
    if (!ItemEqual(n, incoming) || n.Kind != incoming.Kind) return {incoming, false};
  }
  if (n.Kind != held.Kind) return {incoming, false};
  stripped.Weight = held.Weight;
  stripped.WeightPresent = held.WeightPresent;
  stripped.SourceEquipment = held.SourceEquipment;
  stripped.Kind = held.Kind;
  return {stripped, true};
}

JoinResult EffectiveJoin(const ItemNormalise& normalise, const ItemInstance& held,
                         const ItemInstance& incoming) {
  const auto effective = [&](const ItemInstance& v) {
    return v.WeightPresent || v.SourceEquipment.Class != 0 ? v : normalise(v);
  };
  if (!SameUnit(kJoinRule, effective(held), effective(incoming))) return {incoming, false};
  ItemInstance candidate = incoming;
  candidate.Weight = held.Weight;
  candidate.WeightPresent = held.WeightPresent;
  candidate.SourceEquipment = held.SourceEquipment;
  candidate.Kind = held.Kind;
  const bool joins = SameUnit(kJoinRule, held, candidate);
  return {std::move(candidate), joins};
}

}  // namespace vellmark::sim
