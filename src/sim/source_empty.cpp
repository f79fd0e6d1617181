// Game-form actor records before their topic is built: no record can be derived.
#include "sim/source.h"
#include "sim/effectlist.h"
#include "sim/world.h"

namespace vellmark::sim {

bool deriveSource(World&, std::size_t) {
  return false;
}

// Without the derivation the record a unit keeps is the latest there is.
SourceActor sourceNow(const World&, const Entity& e) {
  return e.ActorLoad.Source;
}

std::optional<Error> sourceActorFault(const SourceActor& source) {
  if (source.Class == 0) return std::nullopt;
  return Error("sim: game-form actor records are not available yet");
}

Status publishSource(World&, std::size_t) {
  return errs::fail("sim: publishing game-form actor records is not available yet");
}

Result<bool> sourcePotion(World&, std::size_t, std::uint16_t, std::int32_t) {
  return errs::fail("sim: potions through game-form actor records are not available yet");
}

Result<EffectChange> sourceEffectIn(World&, std::size_t, std::uint8_t, std::int32_t, bool) {
  return errs::fail("sim: effects through game-form actor records are not available yet");
}

}  // namespace vellmark::sim
