// Passive bodies: the holdings and entity record of a unit kept after it left the unit list, with
// every item stripped of its registry identity and game-form record.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/ids.h"
#include "sim/items.h"

namespace vellmark::sim {

struct Entity;
struct PassiveBody;
struct World;

// The caps of a passive stack's count and of a body's stack list.
inline constexpr std::uint32_t kPassiveStackCap = 65535;

// A deep copy: worn items, stacks and the entity record each with their own lists.
PassiveBody Clone(const PassiveBody& body);
// The item without registry identity or game-form record, with its table weight when it had
// none, and with its source weapon definition cleared.
ItemInstance passiveItem(const World& w, const ItemInstance& item);
// The stacks in passive form, each cut into pieces of at most 65535; empty stacks go.
std::vector<ItemStack> passiveStacks(const World& w, std::span<const ItemStack> stacks);
// The entity record with its orders, attacks, credit, escort and native basis cleared.
Entity passiveEntity(Entity e);
// Whether slot 0 holds the only worn item and the unit's first retained dead record is of class 1.
bool heldWeaponOnly(const World& w, EntityID id, const WornSlots& worn);
// The body the holdings of the unit at `row` make; it carries no entity record.
PassiveBody passiveHoldings(const World& w, std::size_t row);
// Whether the body has no worn item and no carried stack.
bool holdsNothing(const PassiveBody& body);
// Whether the item carries no registry identity, game-form record or source weapon definition,
// and has a code and a valid weight of its own.
bool passiveItemForm(const ItemInstance& item);
// Whether a departed unit of this identity may leave a passive body: a terminal row that leaves
// a body, or else a held retained dead record.
bool passiveBodyOwner(const World& w, EntityID id);
void sortPassiveBodies(World& w);

// A copy of the world's passive bodies.
std::vector<PassiveBody> PassiveBodies(const World& w);
// Puts the bodies into the world in passive form, each replacing the body of its identity; a
// body that holds nothing only removes that body. All or nothing.
Status RestorePassiveBodies(World* w, std::span<const PassiveBody> bodies);
// Keeps the holdings of the unit at `row`, which the world is removing, as a passive body when
// its identity may own one and it holds something.
void retainPassiveBody(World& w, std::size_t row);
// The first way the world's passive bodies break their rules, if any.
std::optional<Error> passiveBodiesFault(const World& w);

// The passive body section of the byte form.
Result<Bytes> appendPassiveBodies(const World& w, Bytes form);
Status unmarshalPassiveBodies(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
