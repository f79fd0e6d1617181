// The game-form equipment records before their topic is built: items leave the basis as it is.
#include "mapload/nativebasis.h"

namespace vellmark::mapload {

sim::NativeActorBasis updateNativeEquipmentBasis(std::uint8_t, std::int32_t, bool, bool, bool,
                                                 sim::NativeActorBasis basis, const ItemInstance&) {
  return basis;
}

}  // namespace vellmark::mapload
