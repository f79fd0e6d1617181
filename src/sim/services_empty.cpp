// The empty-data paths of services other topics own: a world with none of their state passes
// through them; one that holds their state is refused until the topic is built.
#include "gofmt/gofmt.h"
#include "sim/clock.h"
#include "sim/world.h"

namespace vellmark::sim {

NativeActorBasis nativeBasisNow(const World&, const Entity& e) {
  return e.NativeBasis;
}

}  // namespace vellmark::sim
