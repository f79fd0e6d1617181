// Spell effects in the installed game's save terms: an effect payload and an area as the game's
// area record holds it, with the engine-side detail the game's record cannot hold.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct CurrentAreaPolicy {
  bool DerivedPayload = false;
  std::uint16_t Power = 0;
  std::uint8_t CloudPhase = 0;
  std::uint16_t RingLife = 0;
  EntityID Caster = 0;
  bool HasCaster = false;
  std::vector<std::uint16_t> RingCells;
  friend bool operator==(const CurrentAreaPolicy&, const CurrentAreaPolicy&) = default;
};

// One live area in the game's area save form; Mode 1 blast, 2 staged, 3 lasting.
struct AreaSaveState {
  std::uint16_t Key = 0;
  std::uint16_t Spell = 0;
  std::uint16_t Remaining = 0;
  std::uint8_t Mode = 0;
  std::uint8_t Radius = 0;
  std::uint8_t Direction = 0;
  std::uint8_t Stage = 0;
  std::optional<std::vector<std::uint16_t>> Cells;
  std::optional<SavedEffect> Payload;
  bool Stopped = false;
  CurrentAreaPolicy Policy;
  friend bool operator==(const AreaSaveState&, const AreaSaveState&) = default;
};

struct World;
struct SpellRule;

// The game's effect code of an effect kind, and back; 0 for none.
std::uint8_t gameEffectCode(std::uint8_t kind);
std::uint8_t effectKindOfCode(std::uint8_t code);

// The effect a plain payload carries; Ok when it names a kind and a spell of the game.
struct PayloadEffect {
  std::uint8_t Kind = 0;
  std::uint8_t Mode = 0;
  bool Ok = false;
};
PayloadEffect savedAreaPayload(const std::optional<SavedEffect>& payload);
// Whether an area or a delivery can apply the payload.
bool SavedAreaPayloadSupported(const std::optional<SavedEffect>& payload);
// A payload's class must be a plain effect with no damage bytes, or direct damage.
std::optional<Error> savedEffectClassFault(const SavedEffect& payload);
// Lands a payload on the unit at `target` from the unit at `caster` (-1 for none).
Status applyFrozenPoint(World& w, std::int64_t caster, std::int64_t target,
                        const std::optional<SavedEffect>& payload, const SpellRule& rule);

}  // namespace vellmark::sim
