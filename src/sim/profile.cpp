#include "sim/profile.h"

namespace vellmark::sim {

GameProfile newGameProfile(std::uint8_t dialect) {
  GameProfile p;
  if (dialect == 1) {
    p.dialect = 1;
    p.dropsEmptyScript = false;
    p.deadList = true;
  }
  return p;
}

}  // namespace vellmark::sim
