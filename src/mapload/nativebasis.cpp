#include "mapload/nativebasis.h"

#include "mapload/sourceitems.h"
#include "sim/nativemodifier.h"

namespace vellmark::mapload {

sim::NativeActorBasis updateNativeEquipmentBasis(std::uint8_t kind, std::int32_t skill0,
                                                 bool humanoid, bool class_present, bool fighter,
                                                 sim::NativeActorBasis basis,
                                                 const ItemInstance& item) {
  return sim::UpdateNativeEquipmentBasis(kind, skill0, humanoid, class_present, fighter,
                                         std::move(basis), item);
}

sim::NativeActorBasis nativeInitialModifier(WornList* worn, const data::Table* table,
                                            std::int32_t skill0, bool humanoid, bool fighter,
                                            sim::NativeActorBasis basis) {
  constexpr std::uint8_t kPutOn = 1;
  constexpr std::size_t kFirstResistance = 58, kDefenceResistance = 16;
  basis.ModifierPresent = true;
  basis.ModifierKnown = ~std::uint64_t{0};
  basis.Modifier = {};
  for (ItemInstance& item : *worn) {
    const std::uint8_t kind = item.Kind;
    item = SourceConstructedItem(table, std::move(item));
    item.Kind = kind;
    basis = updateNativeEquipmentBasis(kPutOn, skill0, humanoid, true, fighter, basis, item);
  }
  if (humanoid && basis.ModifierPresent && (basis.ModifierKnown >> kFirstResistance & 1) != 0) {
    basis.Defence[kDefenceResistance] = basis.Modifier[kFirstResistance];
  }
  return basis;
}

}  // namespace vellmark::mapload
