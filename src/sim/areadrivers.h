// The game-form world-effect drivers of a world rebuilt from a game save: area drivers,
// projectile drivers and the object tokens of their objects, their checks and the byte-form
// trailer that carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/effectpayload.h"
#include "sim/effects.h"

namespace vellmark::sim {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

struct World;

// A copy of the world's driver set; absent when it has none.
std::optional<SavedWorldEffects> SavedWorldEffectDrivers(const World& w);
// Installs a driver set built from a game save. A set the checks refuse leaves the world
// unchanged; the first game keeps an empty set in place of none.
Status ImportOriginalWorldEffectDrivers(World& w, const std::optional<SavedWorldEffects>& set);
// Puts an empty driver set in place in a world of a game that always holds one.
void keepWorldEffectDriverSet(World& w);
// Whether a lasting area's retained cells agree with the game-form cell records and cells.
std::optional<Error> savedAreaCellsFault(const World& w, const SavedAreaDriver& d);
// Whether the cell lies within the radius of the effect (none: radius 0) around the driver's key
// on both axes.
bool inRadiusSquare(const SavedAreaDriver& d, const SavedSpellEffect* e, std::uint16_t cell);
// The spell effect an area driver acts on, or null when it resolves to none.
const SavedSpellEffect* savedAreaEffect(const World& w, const SavedAreaDriver& d);

struct CastObservation;
struct CellEffect;
struct SpellRule;

// One tick of the area driver at `index`; called in the world-effect order.
Status tickSavedArea(World& w, std::size_t index, CastObservation* observer);
// Ends the area driver at `index`; skipped while its cells no longer agree with the world.
void retireSavedArea(World& w, std::size_t index);
// Applies an area's effect payload (the effect's AE44) to the units in the cells.
Status applySavedAreaPayload(World& w, const std::vector<std::uint16_t>& cells,
                             std::optional<EntityID> caster, const CellEffect& area,
                             const SavedSpellEffect& effect);

// The world's live areas in the game's area save form, one per area in list order; an area
// whose spell has no rule is refused.
Result<std::vector<AreaSaveState>> NativeAreaSaveStates(const World& w);
// The payload a live area carries in the game's form.
SavedEffect areaSavePayload(const World& w, const CellEffect& a, const SpellRule& r);
// The world's saved spell effects, copied with their payloads and children shared.
std::vector<SavedSpellEffect> SavedSpellEffects(const World& w);
// Replaces the world's saved spell effects, unchecked.
void SetSavedSpellEffects(World& w, const std::vector<SavedSpellEffect>& effects);

// The world-effect trailer of the byte form: area and projectile drivers, then the body length.
Bytes appendSavedWorldEffects(const World& w, Bytes form);
struct SplitWorldEffects {
  ByteSpan rest;
  std::optional<SavedWorldEffects> set;
};
Result<SplitWorldEffects> splitSavedWorldEffects(ByteSpan form);

}  // namespace vellmark::sim
