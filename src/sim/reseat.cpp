#include "sim/reseat.h"

#include <vector>

#include "sim/byteform.h"
#include "sim/savedstructures.h"
#include "sim/structures.h"
#include "sim/world.h"

namespace vellmark::sim {

Status ReseatWorld(World& mission, std::span<const std::uint8_t> form) {
  VM_CHECK(CheckSaveForm(form));
  // A form without the blocking section decodes every structure blocking what it attaches.
  const std::vector<Structure> own = mission.structures;
  VM_CHECK(UnmarshalBinary(mission, form));
  if (!HasStructureBlockingForm(form)) (void)RestoreStructureBlocking(&mission, own);
  return {};
}

}  // namespace vellmark::sim
