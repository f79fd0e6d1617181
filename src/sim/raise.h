// Raising the dead: which corpses rise under the world's raise profile, which corpse on a cell
// is taken, and whether a template exists to raise it into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "errs/errs.h"
#include "sim/actors.h"
#include "sim/lifestate.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct SpellCreature;

// What a corpse at one decay stage becomes.
struct CorpseRaiseKind {
  DecayStage stage = 0;
  // The spell creature to raise; empty: the world's ghost template.
  std::string_view name;
  // 0 the template's own body value, 1 the corpse's, 2 half the corpse's plus one.
  std::uint8_t body = 0;
  bool fullHealth = false;
};

struct CorpseRaiseProfile {
  std::span<const CorpseRaiseKind> kinds;
  bool prefer = false;
  bool excludeUndead = false;
  std::int32_t healthFloor = 0;
  ActorCreationProfile creation;
  // The spread of the placement chooser; none places on exactly the corpse's cell.
  std::optional<std::int32_t> placementSpread;
};

const CorpseRaiseProfile& corpseRaiseProfile(const World& w);
// The kind a corpse rises as, when it rises at all.
std::optional<CorpseRaiseKind> raiseKindOf(const CorpseRaiseProfile& profile, const Entity& e);
// Not alive, at decay stage 2.
bool bonesCorpse(const Entity& e);
// The creature the corpse rises as; none when the world has no template for it.
std::optional<SpellCreature> raiseTemplate(const World& w, const Entity& corpse);
// Whether the world has a template to raise the corpse into.
bool hasRaiseTemplate(const World& w, std::size_t corpse);
// The unit the corpse becomes for the caster under identity `id`, its stats taken from the corpse
// or, with `from_template`, from the template's unit; none without a template.
// Draws the start facing when the profile's units inherit their state.
std::optional<Entity> raisedGhost(World& w, std::size_t caster, std::size_t corpse, EntityID id,
                                  bool from_template);
// The corpse that rises at (x, y), the hinted unit first when the profile prefers it; -1 none.
std::int64_t controlSpiritCorpseAt(const World& w, std::int32_t x, std::int32_t y,
                                   std::int64_t hint);
// The spell a raise marks its units with: the first rule of the control-spirit arm, or the arm.
std::uint16_t controlSpiritSpell(const World& w);
// Raises the corpse on the hinted unit's cell for the caster; true when a unit was made.
Result<bool> raiseControlSpirit(World& w, std::size_t caster, std::size_t hint);

}  // namespace vellmark::sim
