// Speed words: the 16-bit speed a unit's records carry, and a human's speed under load.
#pragma once

#include <cstdint>

namespace vellmark::sim {

struct HumanSpeed {
  std::int32_t word = 0;
  std::int32_t modifier = 0;
};

// The speed of a human carrying `load` against `capacity`, with the modifier given back
// (0 when the word went negative).
constexpr HumanSpeed humanSpeedWord(std::int32_t speed, std::int32_t modifier, std::int32_t load,
                                    std::int32_t capacity) {
  if (speed < 1 || capacity < 1) return {speed, modifier};
  auto s16 = [](std::int64_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
  };
  std::int64_t base = s16(std::int64_t{speed} - modifier);
  if (load >= capacity) {
    std::int64_t reduced = base - load / capacity;
    base = reduced > 6 ? reduced : 6;
  }
  std::int32_t word = s16(base + modifier);
  return {word, word < 0 ? 0 : modifier};
}

}  // namespace vellmark::sim

#include <optional>

#include "errs/errs.h"

namespace vellmark::sim {

struct Entity;
struct World;

// A humanoid carrying no game-form source record.
bool nativeHuman(const Entity& e);
// The retained raw speed and whether it still holds (speed, load and capacity unchanged).
struct RetainedSpeed {
  std::int16_t raw = 0;
  bool valid = false;
};
RetainedSpeed RetainedHumanSpeed(const Entity& e);
bool SetHumanMovement(World& w, std::uint32_t id, std::int16_t raw_speed, std::int32_t load);
std::int32_t SpeedWord(const Entity& e);
std::uint16_t SpeedModifierWord(const Entity& e);
void deriveNativeHumanSpeed(Entity& e);
std::optional<Error> speedModifierFault(const Entity& e);

}  // namespace vellmark::sim
