// The empty-data paths of services other topics own: a world with none of their state passes
// through them; one that holds their state is refused until the topic is built.
#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

std::optional<Error> escortResidueFault(const Entity& e) {
  if (e.EscortOrder == 0 && !e.EscortTurnPending) return std::nullopt;
  return gofmt::errorf("sim: escort continuations are not available yet (actor %d)", e.ID);
}

NativeActorBasis nativeBasisNow(const World&, const Entity& e) {
  return e.NativeBasis;
}

std::uint8_t searchCost(const World& w, std::int32_t column, std::int32_t row) {
  const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(w.bounds.Width) +
                        static_cast<std::size_t>(column);
  return i < w.cost.size() ? w.cost[i] : 0;
}

}  // namespace vellmark::sim
