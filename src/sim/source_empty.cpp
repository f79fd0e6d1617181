// Game-form actor records before their topic is built: no record can be derived.
#include "sim/source.h"

namespace vellmark::sim {

bool deriveSource(World&, std::size_t) {
  return false;
}

}  // namespace vellmark::sim
