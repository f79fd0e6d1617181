// Until sight is built, the window tables hold no cells: nothing is seen through them.
#include "sim/sight.h"

namespace vellmark::sim {

SightWindow buildSightTables(std::int32_t) {
  return {};
}

}  // namespace vellmark::sim
