// The native actor basis: its blocks and checks, the bases kept for removed units, and the
// byte-form sections that carry the game's own records of units and items.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/source.h"

namespace vellmark::sim {

struct Entity;
struct World;

// ---- The basis value ----

// Any of the seven blocks present.
bool HasValues(const NativeActorBasis& b);
// Base, modifier or body present.
bool hasCoreValues(const NativeActorBasis& b);
// Scalars or block present.
bool hasScalarValues(const NativeActorBasis& b);
NativeActorBasis WithBase(NativeActorBasis b, const std::array<std::uint8_t, 24>& base);
NativeActorBasis WithModifier(NativeActorBasis b, const std::array<std::uint8_t, 64>& modifier);
NativeActorBasis WithBody(NativeActorBasis b, std::uint16_t body);
// Whether the position lies in the block, the block is present and the position is known.
bool BaseByteKnown(const NativeActorBasis& b, std::int64_t pos);
bool ModifierByteKnown(const NativeActorBasis& b, std::int64_t pos);
bool AttackByteKnown(const NativeActorBasis& b, std::int64_t pos);
bool DefenceByteKnown(const NativeActorBasis& b, std::int64_t pos);
bool ScalarIsKnown(const NativeActorBasis& b, std::int64_t pos);
bool BlockByteKnown(const NativeActorBasis& b, std::int64_t pos);
// The first broken rule: masks within their blocks, absent blocks empty, known scalars within
// their widths.
std::optional<Error> Validate(const NativeActorBasis& b);

// ---- The basis now ----

// The unit's stored basis with the values that follow its own live state brought up to date:
// experience, action clock, scan range, flags, the stride's position and the terminal marks.
NativeActorBasis NativeBasisNow(const Entity& e);
// Whether a later action is pending that keeps a unit's strike from showing in its action.
bool nativeLaterActorAction(const World& w, const Entity& e);
// (nativeBasisNow, which adds what the world knows of the unit, is declared with the basis.)

// ---- Bases of removed units ----

// Whether a removed unit's identity is still held: by a terminal actor, or by an original dead
// record past stage 0.
bool hasTerminalOwner(const World& w, EntityID id);
// Keeps the basis of a unit about to leave the unit list, when it has values, is not
// source-backed and its identity has a terminal owner.
void retainRemovedNativeBasis(World& w, const Entity& e);
void sortRemovedNativeBases(World& w);
// The retained record as it stands now: a record of a unit past its death marks its order and
// action as terminal.
NativeActorBasisRecord nativeRemovedBasisNow(const World& w, NativeActorBasisRecord r);
// The retained records, each as it stands now.
std::vector<NativeActorBasisRecord> RemovedNativeActorBases(const World& w);
// Installs the records (in ascending identity order) on units or as retained records; every
// check runs before anything changes.
Status RestoreNativeActorBases(World& w, std::span<const NativeActorBasisRecord> records);
// The writer's check of every basis in the world.
std::optional<Error> nativeBasisFault(const World& w);

// ---- Native classes ----

// Sets a unit's native class; false, changing nothing, when the unit cannot carry it.
bool SetNativeClass(World& w, EntityID id, bool present, bool fighter);
// The writer's check of every unit's native class.
std::optional<Error> nativeClassFault(const World& w);

// ---- Byte-form sections ----

Result<Bytes> appendNativeClasses(const World& w, Bytes form);
Status unmarshalNativeClasses(World& w, ByteSpan form, bool proven);
Result<Bytes> appendNativeActorBases(const World& w, Bytes form);
Status unmarshalNativeActorBases(World& w, ByteSpan form, bool proven);
Result<Bytes> appendNativeLiveBlocks(const World& w, Bytes form);
Status unmarshalNativeLiveBlocks(World& w, ByteSpan form, bool proven);
Result<Bytes> appendNativeScalars(const World& w, Bytes form);
Status unmarshalNativeScalars(World& w, ByteSpan form, bool proven);
// The game's records of unregistered items, under the ordinals of their item positions.
Result<Bytes> appendNativeItemRecords(const World& w, Bytes form);
Status unmarshalNativeItemRecords(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
