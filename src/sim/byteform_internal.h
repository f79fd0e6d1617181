// Helpers shared by the byte form's writer, readers and sections.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "sim/actionclock.h"
#include "sim/byteform.h"
#include "sim/groupform.h"
#include "sim/resumestate.h"
#include "sim/savedobjectsbinary.h"
#include "sim/spelldeliveries.h"

namespace vellmark::sim::detail {

// Writes little-endian values into a buffer at a moving position; the caller sized it.
struct Put {
  Bytes& b;
  std::size_t pos;
  void u8(std::uint8_t v) { b[pos++] = v; }
  void flag(bool v) { u8(v ? 1 : 0); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
};

inline void appendU16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void appendU32(Bytes& b, std::uint32_t v) {
  appendU16(b, static_cast<std::uint16_t>(v));
  appendU16(b, static_cast<std::uint16_t>(v >> 16));
}
inline void appendU64(Bytes& b, std::uint64_t v) {
  appendU32(b, static_cast<std::uint32_t>(v));
  appendU32(b, static_cast<std::uint32_t>(v >> 32));
}

// The cell count W of the form: width times height, 0 when either is below 1.
inline std::uint64_t formCells(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return 0;
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
}

// The item record: code, kind, price, effects.
std::size_t itemRecordLen(const ItemInstance& item);
void putItem(Put& p, const ItemInstance& item);

// Each item of the world with its ordinal: sack items, carried stacks, worn slots, scrolls.
template <class W, class F>
void eachItem(W& w, F visit) {
  std::uint32_t ordinal = 0;
  for (auto& sack : w.sacks) {
    for (auto& item : sack.ItemInstances) visit(ordinal++, item);
  }
  for (auto& stacks : w.carried) {
    for (auto& stack : stacks) visit(ordinal++, stack.Item);
  }
  for (auto& row : w.equipment) {
    for (auto& item : row) visit(ordinal++, item);
  }
  for (auto& scroll : w.scrollCasts) visit(ordinal++, scroll.Item);
}

// Each place that holds a game-form equipment record, with its ordinal and item code: the items
// in the order of eachItem, then the item-weight rows' constructors.
template <class W, class F>
void eachSourceEquipment(W& w, F visit) {
  std::uint32_t next = 0;
  eachItem(w, [&](std::uint32_t ordinal, auto& item) {
    visit(ordinal, item.Code, item.SourceEquipment);
    next = ordinal + 1;
  });
  for (auto& row : w.itemWeights) visit(next++, row.Code, row.Constructor);
}
// The span's length word and records, as the actor-load section begins.
void putSourceEquipmentSpan(Put& p, const World& w);

// The item-weight entries: (ordinal, weight) of every item whose weight is present.
std::size_t instanceWeightLen(const World& w);
std::size_t actorLoadLen(const World& w);

Error notAvailable(std::string_view what);

// The deepest nesting of sections a reader follows: one of each version.
inline constexpr int kMaxSectionNesting = 52;
// unmarshalForm as if `depth` sections were already open on this thread.
Status unmarshalFormAtDepth(World& w, ByteSpan form, bool proven, int depth);

// The writer's checks: none, or the first refusal.
std::optional<Error> marshalFault(const World& w);

std::uint16_t rd16(ByteSpan b, std::size_t off);
std::uint32_t rd32(ByteSpan b, std::size_t off);
std::int32_t rdi32(ByteSpan b, std::size_t off);
std::uint64_t rd64(ByteSpan b, std::size_t off);
std::unexpected<Error> failText(std::string text);
bool countFits(std::uint64_t count, std::uint64_t size, std::size_t left);

struct Stride {
  EntityID id;
  NativeStride stride;
};

struct Roam {
  std::uint32_t owner, group;
  std::uint8_t counter;
};

struct UseMeta {
  std::uint32_t id;
  std::uint16_t kind;
  std::int32_t amount;
};

// The tail blocks of a core form.
struct Tail {
  std::uint64_t floor = 0;
  std::optional<SavedWorldEffects> world_effects;
  CarriedResumeSection resume;
  std::vector<AttackNoticeRecord> notices;
  std::vector<UseMeta> use_meta;
  std::vector<StructureUse> uses;
  std::vector<std::uint16_t> scorched;
  std::vector<Roam> roam;
  std::vector<ActionClockRecord> clocks;
  std::optional<SavedCellPlanes> planes;
  std::optional<SavedActorMotionState> motion;
  std::vector<SavedActorCell> cell_records;
  std::vector<Stride> strides;
  // The saved-structure section, when the form carries one.
  bool saved_structures = false;
  std::vector<SavedStructure> saved;
  std::vector<SavedStructureCell> saved_cells;
  bool session_clock = false;
  std::uint32_t full_tick = 0;
  std::optional<SavedGroupState> groups;
  std::optional<SavedGroupPlayerSection> group_players;
  std::optional<SavedFormationSection> formations;
  std::vector<SpellDeliveryColumn> delivery_columns;
  std::vector<EntityID> paid_casts;
  std::vector<SpellDelivery> deliveries;
  std::optional<SavedObjectsSection> saved_objects;
};
// Takes the saved-motion footer off the end of a form into the tail; gives the form before it.
Result<ByteSpan> splitSavedMotions(ByteSpan form, Tail& t);
// Takes the tail blocks off the end of a core form; what remains is the fixed region.
Result<ByteSpan> splitTail(ByteSpan form, std::uint8_t version, Tail& t);

// The coded bytes of an entity record, kept for the checks.
struct RawEntity {
  Entity e;
  std::uint8_t target_tag, attack_tag, hits, gains_xp, off_map, escort, loot, credit, humanoid,
      movement, resolved;
  // The book field's fault.
  std::optional<Error> book;
};
// The plain fields of a 492-byte entity record.
RawEntity parseEntityRecord(ByteSpan record);
// Decodes the tags and checks one record; j is its index in the form.
Status checkEntityRecord(RawEntity& raw, std::size_t j, const Entity* previous);

// Whether the world's spell table admits a unit's admitted book selection.
bool admitsSpellID(const World& w, std::uint16_t id);

}  // namespace vellmark::sim::detail
