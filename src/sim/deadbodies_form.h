// Sections 120 and 123 of the byte form: the reference words dead bodies keep, and the maximum
// health of the game's dead records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/byteform.h"

namespace vellmark::sim {

struct Entity;

// The reference words a unit's body keeps: its own when it is dead, none while alive or dying.
std::array<std::uint32_t, 3> bodyReferences(const Entity& e);

// The small words of a dead body's record that the world keeps without simulating them.
struct BodyWords {
  std::uint8_t AttackCharge = 0;
  std::uint8_t HealthHundredths = 0;
  std::int8_t CreditSpell = 0;
};

// A dead body's reference words, and its body words when the entry carries them.
struct BodyReferenceRecord {
  EntityID ID = 0;
  std::array<std::uint32_t, 3> References{};
  std::optional<BodyWords> Words;
};

// Sets the words of each named dead body; all or nothing.
Status RestoreBodyReferences(World& w, std::span<const BodyReferenceRecord> records);

Result<Bytes> appendBodyReferences(const World& w, Bytes form);
Status unmarshalBodyReferences(World& w, ByteSpan form, bool proven);
Result<Bytes> appendOriginalDeadHealth(const World& w, Bytes form);
Status unmarshalOriginalDeadHealth(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
