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

namespace vellmark::sim {

namespace {

Error notYet(std::string_view what) {
  return Error(std::string("sim: ") + std::string(what) + " is not available yet");
}

}  // namespace

std::optional<Error> ghostTemplateFault(const GhostTemplate&) {
  return std::nullopt;
}

Status constructCellPlanes(World&, const SavedCellPlanes&, std::span<const std::uint8_t>) {
  return errs::fail(notYet("game-form cell planes"));
}

Status occupyStartSlots(World&) {
  return errs::fail(notYet("mission-start cells"));
}

}  // namespace vellmark::sim
