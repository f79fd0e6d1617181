#include "sim/speedword.h"

#include "gofmt/gofmt.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

bool nativeHuman(const Entity& e) {
  return e.Humanoid && e.ActorLoad.Source.Class == 0;
}

RetainedSpeed RetainedHumanSpeed(const Entity& e) {
  const HumanMovement& h = e.HumanMovement;
  const bool valid =
      h.Present && h.NativeSpeed == e.Speed && h.Load == e.Load && h.Capacity == e.Capacity;
  return {h.RawSpeed, valid};
}

bool SetHumanMovement(World& w, std::uint32_t id, std::int16_t raw_speed, std::int32_t load) {
  const std::int64_t row = indexOfEntity(w.entities, id);
  if (row < 0 || load < 0) return false;
  Entity& e = w.entities[static_cast<std::size_t>(row)];
  e.Load = load;
  e.HumanMovement = HumanMovement{true, raw_speed, e.Speed, load, e.Capacity};
  return true;
}

std::int32_t SpeedWord(const Entity& e) {
  const RetainedSpeed r = RetainedHumanSpeed(e);
  if (nativeHuman(e)) {
    if (r.valid && r.raw <= 0) return r.raw;
    return humanSpeedWord(e.Speed, e.SpeedModifier, e.Load, e.Capacity).word;
  }
  return r.valid ? r.raw : e.Speed;
}

std::uint16_t SpeedModifierWord(const Entity& e) {
  std::uint8_t bytes[2] = {
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(e.SpeedModifier)),
      static_cast<std::uint8_t>(static_cast<std::uint32_t>(e.SpeedModifier) >> 8)};
  const NativeActorBasis& b = e.NativeBasis;
  for (int i = 0; i < 2; ++i) {
    if (b.ModifierPresent && (b.ModifierKnown >> (4 + i) & 1) != 0) bytes[i] = b.Modifier[4 + i];
  }
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void deriveNativeHumanSpeed(Entity& e) {
  if (!nativeHuman(e)) return;
  const RetainedSpeed r = RetainedHumanSpeed(e);
  if (r.valid) {
    e.RotationSpeed = static_cast<std::uint8_t>(r.raw);
  } else {
    const HumanSpeed hs = humanSpeedWord(e.Speed, e.SpeedModifier, e.Load, e.Capacity);
    if (hs.modifier != e.SpeedModifier) {
      // The word went negative under a modifier: the modifier is dropped everywhere.
      e.Speed -= e.SpeedModifier;
      e.SpeedModifier = 0;
      NativeActorBasis& b = e.NativeBasis;
      for (int i = 4; i <= 5; ++i) {
        if (b.ModifierPresent && (b.ModifierKnown >> i & 1) != 0) b.Modifier[i] = 0;
      }
    }
    if (hs.word <= 0 && e.Speed > 0) {
      e.HumanMovement =
          HumanMovement{true, static_cast<std::int16_t>(hs.word), e.Speed, e.Load, e.Capacity};
    }
    e.RotationSpeed = static_cast<std::uint8_t>(hs.word);
  }
  if (e.RotationSpeed == 0 && e.TurnRemaining != 0) {
    e.Facing = e.DesiredFacing;
    e.TurnState.Active = false;
    clearTurn(e);
  }
}

std::optional<Error> speedModifierFault(const Entity& e) {
  if (e.SpeedModifier == 0 || nativeHuman(e)) return std::nullopt;
  return gofmt::errorf(
      "sim: speed modifier %d on entity %d (humanoid %t, source class %d) that is not a native "
      "Humanoid",
      e.SpeedModifier, e.ID, e.Humanoid, int{e.ActorLoad.Source.Class});
}

}  // namespace vellmark::sim
