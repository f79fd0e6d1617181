// The world's byte form: a versioned binary snapshot of a running mission, held in memory by
// session snapshots and checked by decoding it again. A core form (version 95) is followed by
// sections, each closed by an envelope and numbered 96 to 147.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bytesio/bytesio.h"
#include "errs/errs.h"
#include "sim/world.h"

namespace vellmark::sim {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline constexpr std::uint8_t kCoreVersion = 95;
inline constexpr std::uint8_t kOlderCoreVersion = 94;
inline constexpr std::size_t kHeaderLen = 34;
inline constexpr std::size_t kEntityRecordLen = 492;

// Checks the world and writes its byte form; the world is never changed. The bytes start at
// the buffer's first byte when its capacity suffices (its length and contents are ignored).
Result<Bytes> MarshalBinary(const World& w);
Result<Bytes> MarshalBinaryInto(const World& w, Bytes buffer);
// Decodes a byte form into the world, replacing it whole; on failure it is left as it was.
Status UnmarshalBinary(World& w, ByteSpan form);
// Whether a snapshot's form can be read by this build; forms with sections are decoded.
Status CheckSaveForm(ByteSpan form);
// Copies the inputs a byte form does not carry from `source` into `w`.
void CopyCarriedInputs(World& w, const World& source);

// The 64-bit FNV-1a hash of the world's byte form, written without the writer's checks (the
// core form alone should a section refuse its payload).
std::uint64_t Hash(const World& w);

// The exact length of the fixed region of the core form.
std::size_t binaryBodyLen(const World& w);
// The core form and the sections 96 to 126.
Bytes encodePlayInto(const World& w, Bytes buffer);
// encodePlayInto and then the sections 127 to 147.
Result<Bytes> encodeInto(const World& w, Bytes buffer);

// The dispatch on byte 0 that every section reader calls.
Status unmarshalForm(World& w, ByteSpan form, bool proven);
// The core reader (versions 95 and 94).
Status unmarshalBinary(World& w, ByteSpan form);

// Section envelopes.
struct FormWrapper;
struct Opened {
  ByteSpan form;
  std::size_t payloadStart = 0;
  std::size_t payloadEnd = 0;
  std::uint8_t inner = 0;
  bool ok = false;
};
// The row of a section version, or null.
const FormWrapper* formWrapperOf(std::uint8_t version);
// Closes the payload appended after `inner_len` bytes as section `version`.
// A payload its length field cannot carry is refused.
Result<Bytes> endWrapper(Bytes form, std::uint8_t inner_version, std::size_t inner_len,
                         std::uint8_t version);
// Opens the outermost envelope of a form as section `version` and applies its base rule.
Opened readWrapper(ByteSpan form, std::uint8_t version);
// Opens the envelope of one row, without the base rule.
Opened envelope(const FormWrapper& row, ByteSpan form);
// The inner version and the form cut before the payload; needs 43 bytes.
struct Inner {
  std::uint8_t version = 0;
  ByteSpan form;
  bool ok = false;
};
Inner inner(const FormWrapper& row, ByteSpan form);
// Decodes the form that an opened envelope closes into `copy`, a copy of the receiving world.
Status decodeInner(World& copy, const Opened& o, bool proven);
// Whether the world encodes back to exactly the form (at once true when proven).
bool marshalsTo(const World& w, ByteSpan form, bool proven);
// Decodes the form the opened envelope closes into a copy of the world, lets `apply` give the
// copy the section's state (false refuses), and takes the copy when it encodes back to exactly
// the form. The enclosed form's own error passes through; any other failure is `refusal`.
template <class W, class Apply>
Status commitSection(W& w, const Opened& o, ByteSpan form, bool proven, const char* refusal,
                     Apply apply) {
  W copy = w;
  VM_CHECK(decodeInner(copy, o, proven));
  if (!apply(copy) || !marshalsTo(copy, form, proven)) return errs::fail(refusal);
  w = std::move(copy);
  return {};
}

// The two sections of the byte form itself.
Result<Bytes> appendCorpseDecayed(const World& w, Bytes form);
Result<Bytes> appendRewardMarks(const World& w, Bytes form);
Status unmarshalCorpseDecayed(World& w, ByteSpan form, bool proven);
Status unmarshalRewardMarks(World& w, ByteSpan form, bool proven);
// The attack-notice footer: a record per unit with a notice, then the records' byte length.
struct AttackNoticeRecord {
  EntityID id = 0;
  AttackNotice notice;
};
void appendAttackNotices(const World& w, Bytes& form);
struct SplitNotices {
  ByteSpan rest;
  std::vector<AttackNoticeRecord> records;
};
// Peels the footer off the end of the core form's remaining bytes.
Result<SplitNotices> splitAttackNotices(ByteSpan form);
// Gives each named unit its notice; a record naming no unit is refused.
Status applyAttackNotices(World& w, std::span<const AttackNoticeRecord> records);

// Section 101: the actor traversal and the retreat continuations.
Result<Bytes> appendTactical(const World& w, Bytes form);
Status unmarshalTactical(World& w, ByteSpan form, bool proven);
// Sections 102, 105, 118 and 136: the units' pending orders, native training, held orders and
// victim kinds.
Result<Bytes> appendPendingOrders(const World& w, Bytes form);
Status unmarshalPendingOrders(World& w, ByteSpan form, bool proven);
Result<Bytes> appendNativeTraining(const World& w, Bytes form);
Status unmarshalNativeTraining(World& w, ByteSpan form, bool proven);
Result<Bytes> appendVictimKinds(const World& w, Bytes form);
Status unmarshalVictimKinds(World& w, ByteSpan form, bool proven);
Result<Bytes> appendHeldOrders(const World& w, Bytes form);
Status unmarshalHeldOrders(World& w, ByteSpan form, bool proven);
// Section 106: the second game's script state; and the writer's check of that state.
std::optional<Error> kes2ScriptStateFault(const World& w);
Result<Bytes> appendKES2ScriptState(const World& w, Bytes form);
Status unmarshalKES2ScriptState(World& w, ByteSpan form, bool proven);
// Section 115: the drawing turns of units.
Result<Bytes> appendTurnStates(const World& w, Bytes form);
Status unmarshalTurnStates(World& w, ByteSpan form, bool proven);
// Section 117: the pursuit search of every unit whose pursuit is held.
Result<Bytes> appendPursuitSearches(const World& w, Bytes form);
Status unmarshalPursuitSearches(World& w, ByteSpan form, bool proven);
// Section 119: the speed modifiers of native humans.
Result<Bytes> appendSpeedModifiers(const World& w, Bytes form);
Status unmarshalSpeedModifiers(World& w, ByteSpan form, bool proven);
// Section 145: the walk refresh record of every walking unit.
Result<Bytes> appendWalkRefresh(const World& w, Bytes form);
Status unmarshalWalkRefresh(World& w, ByteSpan form, bool proven);

// Block decoders of the fixed region: each consumes bytes from the front of its input.
template <class T>
struct Decoded {
  T value;
  std::size_t used = 0;
};
Result<Decoded<std::vector<std::vector<Cell>>>> decodeRoutes(ByteSpan b, std::int32_t width,
                                                             std::int32_t height,
                                                             std::span<const Entity> entities);
Result<Decoded<std::vector<GroupAI>>> decodeGroups(ByteSpan b);
Result<Decoded<std::vector<Sack>>> decodeSacks(std::int32_t width, std::int32_t height, ByteSpan b);
Result<Decoded<std::vector<std::vector<ItemStack>>>> decodeCarried(
    ByteSpan b, std::span<const Entity> entities);
Result<Decoded<std::vector<WornSlots>>> decodeEquipment(ByteSpan b,
                                                        std::span<const Entity> entities);
Result<std::size_t> decodeTreasure(ByteSpan b, std::span<Entity> entities);
Result<Decoded<std::array<std::uint32_t, kPlayerSlots>>> decodePurses(ByteSpan b);
Result<Decoded<std::vector<SpellRule>>> decodeSpells(ByteSpan b);
Result<Decoded<std::vector<ItemWeight>>> decodeItemWeights(ByteSpan b);
Result<Decoded<ItemInstance>> decodeItemBytes(ByteSpan b, std::string_view name);

// The proven-form memo: SHA-256 digests of the last 16 forms that decoded into an empty world.
using FormDigest = std::array<std::uint8_t, 32>;
std::optional<FormDigest> formDigest(const World& w, ByteSpan form);
bool provenFormHas(const FormDigest& d);
void provenFormAdd(const FormDigest& d);
// Whether every field of the world is at its zero value.
bool isZeroWorld(const World& w);

}  // namespace vellmark::sim
