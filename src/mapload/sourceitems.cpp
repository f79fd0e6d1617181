#include "mapload/sourceitems.h"

#include <algorithm>

#include "data/table.h"
#include "data/wear.h"

namespace vellmark::mapload {

namespace {

constexpr std::size_t kDefinitionCells = 16;

void put16(std::uint8_t* p, std::int32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

bool scaleRow(const data::DataBinTable* table, int row) {
  return table != nullptr && row >= 0 && row < table->Len() && table->EntryDoubles(row).size() >= 9;
}

shopitem::SourceEquipment wearRecord(std::uint8_t cls, std::uint16_t code, std::uint8_t own_kind,
                                     std::int32_t defence, std::int32_t absorption) {
  shopitem::SourceEquipment r;
  r.Class = cls;
  r.DefinitionRow = static_cast<std::uint8_t>(code & 31);
  r.OwnKind = own_kind;
  put16(r.Defence.data(), defence);
  put16(r.Defence.data() + 2, absorption);
  return r;
}

}  // namespace

shopitem::ItemInstance BindSourceItemDefinition(const data::Table* table,
                                                shopitem::ItemInstance item) {
  shopitem::SourceEquipment& r = item.SourceEquipment;
  if (r.Class != 1 || table == nullptr || table->Weapons == nullptr ||
      r.DefinitionRow >= table->Weapons->Len()) {
    return item;
  }
  const std::vector<std::int32_t> p = table->Weapons->EntryParams(r.DefinitionRow);
  if (p.size() < kDefinitionCells) return item;
  r.Definition = {.Present = true,
                  .AttackType = p[5],
                  .Hands = p[14],
                  .Charge = p[12],
                  .Relax = p[13],
                  .Suitable = p[15]};
  return item;
}

shopitem::ItemInstance sourceWeaponItem(const data::Table* table, shopitem::ItemInstance item,
                                        const data::Weapon& weapon) {
  shopitem::ItemInstance scratch;
  scratch.Code = item.Code;
  shopitem::SourceEquipment& r = scratch.SourceEquipment;
  r.Class = 1;
  r.DefinitionRow = static_cast<std::uint8_t>(weapon.Row);
  r.OwnKind = static_cast<std::uint8_t>(weapon.Range);
  put16(r.Attack.data(), weapon.ToHit);
  r.Attack[14] = static_cast<std::uint8_t>(weapon.DamageBase);
  r.Attack[15] = static_cast<std::uint8_t>(weapon.DamageSpread);
  put16(r.Defence.data(), weapon.Defence);
  item.SourceEquipment = BindSourceItemDefinition(table, scratch).SourceEquipment;
  shopitem::SourceWeaponDefinition& d = item.SourceEquipment.Definition;
  if (!d.Present) {
    std::int32_t hands = 0;
    if (table != nullptr && table->Weapons != nullptr && weapon.Row >= 0 &&
        weapon.Row < table->Weapons->Len()) {
      const std::vector<std::int32_t> p = table->Weapons->EntryParams(weapon.Row);
      if (p.size() > 14) hands = p[14];
    }
    d = {.Present = true,
         .AttackType = weapon.AttackType,
         .Hands = hands,
         .Charge = weapon.ChargeTime,
         .Relax = weapon.RelaxTime,
         .Suitable = 1};
  }
  item.WeightPresent = true;
  item.Weight = static_cast<std::int16_t>(weapon.Weight);
  item.Kind = 2;
  return item;
}

shopitem::ItemInstance SourceConstructedItem(const data::Table* table,
                                             shopitem::ItemInstance item) {
  if (item.WeightPresent || item.SourceEquipment.Class != 0 || table == nullptr) return item;
  const data::ItemCode code{item.Code};
  if (!scaleRow(table->Shapes, code.C()) || !scaleRow(table->Materials, code.A())) return item;
  const int b = code.B();
  if (b == 1) {
    auto w = data::WeaponFromCode(code, table->Shapes, table->Materials, table->Weapons);
    if (!w || w->Code.value != item.Code) return item;
    return sourceWeaponItem(table, std::move(item), *w);
  }
  std::int32_t weight = 0;
  if (b == 2) {
    auto s = data::ShieldFromCode(code, table->Shapes, table->Materials, table->Shields);
    if (!s) return item;
    item.SourceEquipment = wearRecord(3, item.Code, 0, s->Defence, s->Absorption);
    weight = s->Weight;
  } else if (b >= 3 && b <= 12) {
    auto a = data::ArmorFromCode(code, table->Shapes, table->Materials, table->Armors);
    if (!a) return item;
    std::int32_t kind = 0;
    if (table->Armors != nullptr && code.D() < table->Armors->Len()) {
      const std::vector<std::int32_t> p = table->Armors->EntryParams(code.D());
      if (p.size() > 4) kind = p[4];
    }
    item.SourceEquipment =
        wearRecord(2, item.Code, static_cast<std::uint8_t>(kind), a->Defence, a->Absorption);
    weight = a->Weight;
  } else {
    return item;
  }
  item.WeightPresent = true;
  item.Weight = static_cast<std::int16_t>(weight);
  item.Kind = 1;
  return item;
}

shopitem::ItemInstance SourceEquippedItem(const data::Table* table, shopitem::ItemInstance item,
                                          std::span<const sim::SpellRule> rules) {
  item = SourceConstructedItem(table, std::move(item));
  shopitem::SourceEquipment& r = item.SourceEquipment;
  if (r.Class != 1 || r.Spell.Present || table == nullptr) return item;
  const auto cast = std::find_if(item.Effects.begin(), item.Effects.end(),
                                 [](const shopitem::ItemEffect& e) { return e.Kind == 41; });
  if (cast == item.Effects.end()) return item;
  const auto id = static_cast<std::uint8_t>(cast->Operand);
  if (id == 0 || rules.size() < id || rules[id - 1u].ID != id) return item;
  const sim::SpellRule& rule = rules[id - 1u];
  r.Spell = {.Present = true,
             .ID = id,
             .Range = rule.MaxRange,
             .Defensive = static_cast<std::uint8_t>(rule.Defensive ? 1 : 0),
             .ManaCost = static_cast<std::uint16_t>(std::clamp(rule.ManaCost, 0, 65535))};
  return item;
}

}  // namespace vellmark::mapload
