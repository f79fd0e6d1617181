#include "testkit/savedobjects_builder.h"

namespace vellmark::testkit {

using namespace sim;

SavedItemObject savedItemOf(const ItemStack& value) {
  SavedItemObject it;
  it.ID = value.Item.ObjectID;
  it.Origin = {.Kind = SavedOriginOriginal};
  it.Value = value;
  it.Token.T1C = static_cast<std::uint32_t>(value.Item.Price);
  it.Token.T0C = value.Item.SourceEquipment.DefinitionRow;
  return it;
}

ItemStack savedStack(SavedObjectID id, std::uint16_t code, std::uint32_t count,
                     std::int16_t weight, std::int32_t price) {
  ItemStack s;
  s.Item.ObjectID = id;
  s.Item.Code = code;
  s.Item.Price = price;
  s.Item.Weight = weight;
  s.Item.WeightPresent = weight != 0;
  s.Count = count;
  return s;
}

SavedObjectOwner packOf(EntityID unit) {
  return {.Kind = SavedOwnerCarried, .Entity = unit};
}

SavedObjectOwner wornSlot(EntityID unit, std::uint32_t slot) {
  return {.Kind = SavedOwnerWorn, .Entity = unit, .Slot = slot};
}

SavedObjectOwner sackOf(SavedObjectID sack) {
  return {.Kind = SavedOwnerSack, .Object = sack};
}

SavedObjectOwner externalHandle(std::uint64_t handle) {
  return {.Kind = SavedOwnerExternal, .SessionHandle = handle};
}

SavedObjects savedRegistry() {
  SavedObjects r;
  r.NextID = 9;
  const ItemEffect glow{.Kind = 6, .Mode = 0, .Operand = 5};
  const SourceItemSpell bolt{.Present = true, .ID = 4, .Range = 3, .ManaCost = 9};

  SavedItemObject stones = savedItemOf(savedStack(kPackStones, 0x0201, 5, 2));
  ItemStack ring_value = savedStack(kWornRing, 0x0105, 1, 0, 40);
  ring_value.Item.Kind = 1;
  ring_value.Item.Effects = {glow};
  SavedItemObject ring = savedItemOf(ring_value);
  ring.Effects = {kRingEffect};
  ItemStack blade_value = savedStack(kPackBlade, 0x0101, 1, 3, 60);
  blade_value.Item.Kind = 2;
  blade_value.Item.SourceEquipment = {.Class = 1, .DefinitionRow = 2, .Spell = bolt};
  SavedItemObject blade = savedItemOf(blade_value);
  blade.Spell = kBladeSpell;
  ItemStack potion_value = savedStack(kSackPotions, 0x0301, 2, 0, 7);
  potion_value.Item.Kind = 3;
  SavedItemObject potions = savedItemOf(potion_value);
  r.Items = {stones, ring, blade, potions};

  r.Effects = {{.ID = kRingEffect, .Origin = {.Kind = SavedOriginOriginal}, .Value = glow}};
  r.Spells = {{.ID = kBladeSpell, .Origin = {.Kind = SavedOriginOriginal}, .Value = bolt},
              {.ID = kBookSpell,
               .Origin = {.Kind = SavedOriginGenerated},
               .Value = {.Present = true, .ID = 2}}};
  r.Sacks = {{.ID = kGroundSack, .Origin = {.Kind = SavedOriginOriginal}, .Gold = 30}};
  r.SackRoots = {kGroundSack};
  r.Containers = {
      {.Owner = packOf(kRegistryUnit),
       .Present = true,
       .Accumulator = 5 * 2 + 3,
       .Items = {kPackStones, kPackBlade}},
      {.Owner = sackOf(kGroundSack), .Present = true, .Items = {kSackPotions}},
  };
  r.ItemRoots = {{.ID = kWornRing, .Owner = wornSlot(kRegistryUnit, 3)}};
  SavedBookRoot book{.Entity = kRegistryUnit};
  book.Slots[1] = kBookSpell;
  r.BookRoots = {book};
  return r;
}

}  // namespace vellmark::testkit
