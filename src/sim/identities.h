// Identities: the entity identity floor (the lowest identity a new unit may take, which only
// rises) and the installed game's 16-bit runtime identities of live objects, always handed out
// lowest free first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct World;
struct Sack;

// The floor's namespace: 2^32 means no identity is left.
inline constexpr std::uint64_t kEntityIDNamespace = 1ULL << 32;

void ReserveEntityIDs(World& w, std::span<const EntityID> ids);
void reserveObservableEntityIDs(World& w);
void reserveScriptEntityIDs(World& w);
std::optional<Error> entityIDFloorFault(std::uint64_t floor);

struct SplitFloor {
  bytesio::ByteSpan rest;
  std::uint64_t floor = 0;
};
// Peels the floor (the last 8 bytes, little-endian) off the end of a play form.
Result<SplitFloor> splitEntityIDFloor(bytesio::ByteSpan form);

// 65,536 bits: identity n is bit n % 64 of word n / 64.
struct RuntimeIDSet {
  std::array<std::uint64_t, 1024> words{};

  bool has(std::uint32_t id) const {
    const std::uint32_t n = id & 0xFFFF;
    return (words[n >> 6] >> (n & 63)) & 1;
  }
  void mark(std::uint32_t id) {
    const std::uint32_t n = id & 0xFFFF;
    words[n >> 6] |= std::uint64_t{1} << (n & 63);
  }
  void clear(std::uint32_t id) {
    const std::uint32_t n = id & 0xFFFF;
    words[n >> 6] &= ~(std::uint64_t{1} << (n & 63));
  }
  // The lowest clear bit, or 0 when every bit is set.
  std::uint32_t lowestFree() const;
  // Marks and returns the lowest free identity, or 0 when none is.
  std::uint32_t take() {
    const std::uint32_t id = lowestFree();
    if (id != 0) mark(id);
    return id;
  }
  // A set holding only identity 0.
  static RuntimeIDSet withZero() {
    RuntimeIDSet s;
    s.mark(0);
    return s;
  }
};

// One object of a loaded save, in the save's load order.
struct RuntimeIDLoad {
  std::uint32_t Saved = 0;
  bool Sack = false;
};

struct ActorRuntimeIDLoad {
  EntityID Entity = 0;
  std::uint32_t Saved = 0;
};

// Visits every carrier's identity in carrier order, zeros included.
void eachRuntimeIDOwner(const World& w, const std::function<void(std::uint32_t)>& visit);
RuntimeIDSet runtimeIDMarks(const World& w);
std::uint32_t allocateRuntimeID(const World& w);
std::uint32_t NextRuntimeID(const World& w);
// Every marked identity, ascending; always begins with 0.
std::vector<std::uint16_t> RuntimeIDMarks(const World& w);
std::uint32_t sackRuntimeID(const World& w, const Sack& s);
std::vector<std::uint32_t> SackRuntimeIDs(const World& w);
Status RestoreGroundSackRuntimeIDs(World& w, std::span<const std::uint32_t> ids);
void RestoreRuntimeIDs(World& w, std::span<const RuntimeIDLoad> loads);
RuntimeIDSet loadedRuntimeIDMarks(std::span<const RuntimeIDLoad> loads);
std::vector<std::uint32_t> RuntimeIDsAfterLoad(std::span<const RuntimeIDLoad> loads,
                                               std::span<const std::uint32_t> released,
                                               std::size_t count);
void RestoreActorRuntimeIDs(World& w, std::span<const ActorRuntimeIDLoad> loads);
void InsertActorRuntimeIDs(World& w, std::span<const EntityID> ids);
void insertActorRuntimeID(World& w, EntityID id);
void InsertSackRuntimeIDs(World& w);
std::optional<Error> runtimeIDFault(const World& w);

// The runtime-identity section of the byte form: the orphans and the ground sacks' own
// identities, written only when there is one.
Result<std::vector<std::uint8_t>> appendRuntimeIDs(const World& w, std::vector<std::uint8_t> form);
Status unmarshalRuntimeIDs(World& w, bytesio::ByteSpan form, bool proven);

}  // namespace vellmark::sim
