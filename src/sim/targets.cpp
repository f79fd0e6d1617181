#include "sim/targets.h"

#include "exact/exact.h"
#include "sim/attack.h"
#include "sim/facing.h"
#include "sim/stride.h"
#include "sim/world.h"

namespace vellmark::sim {

std::int32_t targetEdgeDistance(const Entity& a, const Entity& b) {
  const FinePoint pa = moverFinePoint(a);
  const FinePoint pb = moverFinePoint(b);
  return edgeDistanceAt(exact::wrapUint16(pa.x), exact::wrapUint16(pa.y), exact::wrapUint16(pb.x),
                        exact::wrapUint16(pb.y), a.TokenSize, b.TokenSize);
}

}  // namespace vellmark::sim
