// Outposts: computer groups that a mission refills from stored bodies of their members once the
// group is gone and its countdown has run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/groups.h"
#include "sim/ids.h"

namespace vellmark::sim {

struct Entity;
struct PassiveBody;
struct World;

// The reload of an outpost that no entry names, in outpost passes.
inline constexpr std::int32_t kOutpostReload = 120;

// Replaces the world's outposts by those the settings declare over its game-form group table.
void DeclareOutposts(World& w, OutpostMap settings);
// Deep copies of the world's outposts.
std::vector<Outpost> Outposts(const World& w);
// Keeps of each outpost only its owner and group, as a mission adopted from the game's save does.
void AdoptLoadedOutposts(World& w);
// The spread of the rows' cells: the larger of the column and row extents, at most 255.
std::uint8_t memberExtent(std::span<const Entity> units, std::span<const std::size_t> rows);
// Sets the countdown of every outpost of the group, whatever its owner.
void SetOutpostCountdown(World& w, std::uint32_t group, std::int32_t countdown);

// The byte form's outpost section: the outposts as compact JSON after the form, when there are any.
Result<Bytes> appendOutposts(const World& w, Bytes form);
Status unmarshalOutposts(World& w, ByteSpan form, bool proven);

// Advances the countdown of an outpost of the world's list; true when its members are due back.
bool outpostDue(const World& w, Outpost& o);
// Recreates the members of the world's outpost at `index` and reforms their group.
Status returnOutpostMembers(World& w, std::size_t index);
// Brings one member back near the outpost; its new identity, or none when it cannot come back.
std::optional<EntityID> recreateOutpostMember(World& w, const Outpost& o, PassiveBody member);
// Rebuilds the owner's group of that selector over the new units, or builds it anew.
Status reformOutpostGroup(World& w, std::uint32_t owner, std::uint32_t selector,
                          std::span<const EntityID> ids);

}  // namespace vellmark::sim
