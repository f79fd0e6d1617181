// Sections 120 and 123 of the byte form: the reference words dead bodies keep, and the maximum
// health of the game's dead records.
#pragma once

#include <array>
#include <cstdint>

#include "sim/byteform.h"

namespace vellmark::sim {

struct Entity;

// The reference words a unit's body keeps: its own when it is dead, none while alive or dying.
std::array<std::uint32_t, 3> bodyReferences(const Entity& e);

Result<Bytes> appendBodyReferences(const World& w, Bytes form);
Status unmarshalBodyReferences(World& w, ByteSpan form, bool proven);
Result<Bytes> appendOriginalDeadHealth(const World& w, Bytes form);
Status unmarshalOriginalDeadHealth(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
