// Native training as a restored party sets it.
#include "sim/training.h"

#include "gofmt/gofmt.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

bool keepsLevels(const NativeTraining& t) {
  return !t.Present && t.Levels != std::array<std::int32_t, 6>{};
}

}  // namespace

bool SetNativeTraining(World& w, EntityID id, const NativeTraining& training,
                       const std::optional<std::array<bool, 6>>& flags) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0 || keepsLevels(training)) return false;
  Entity& e = w.entities[static_cast<std::size_t>(row)];
  if (e.ActorLoad.Source.Class != 0) return false;
  e.NativeTraining = training;
  if (!training.Present || !flags || !e.NativeBasis.BasePresent) return true;
  for (std::size_t i = 1; i < 6; ++i) {
    if (!(*flags)[i]) continue;
    const auto level = static_cast<std::uint32_t>(training.Levels[i]);
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t b = 2 * i + 2 + k;
      if ((e.NativeBasis.BaseKnown & (1u << b)) == 0) continue;
      e.NativeBasis.Base[b] = static_cast<std::uint8_t>(level >> (8 * k));
    }
  }
  return true;
}

std::optional<Error> nativeTrainingFault(const World& w) {
  for (const Entity& e : w.entities) {
    if (keepsLevels(e.NativeTraining)) {
      return gofmt::errorf("sim: absent native training retains levels for actor %d", e.ID);
    }
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
