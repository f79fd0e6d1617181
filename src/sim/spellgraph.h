// The game's spell effects kept by a world rebuilt from a save: the saved spell graph, its tree
// form and the rules both must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "sim/effects.h"

namespace vellmark::sim {

struct World;

// The class and shape rules of one tree at `depth` (1 at the top), through its children.
std::optional<Error> savedSpellEffectTreeFault(const SavedSpellEffect& e, int depth);
// Fields of another class than the effect's own must be zero or absent.
std::optional<Error> savedSpellEffectShapeFault(const SavedSpellEffect& e);

// Whether the world's graph keeps its rules; strict also asks that the world's tree form is
// the graph's own. No graph is no fault.
std::optional<Error> savedSpellGraphFault(const World& w, bool strict);
// The tree form of a graph: one tree per root, a node reached twice built once and shared.
std::vector<SavedSpellEffect> spellGraphValues(const SavedSpellGraph& g);
// Rebuilds the tree form and the area drivers' roots from the graph.
void refreshSavedSpellGraph(World& w);
// Retires node n (1-based): unlinked and dropped from the roots; it keeps its number.
void retireSavedSpellNode(World& w, std::uint32_t n);
// Installs a graph built from a game save, after the world-effect drivers; all or nothing.
Status ImportSavedSpellGraph(World& w, const SavedSpellGraph& g);
// Applies a point node to its target.
Status applySavedPoint(World& w, SavedSpellNode node);
// Retires the nodes no root reaches, and the area drivers of the live area nodes among them.
void retireUnreachableSpellNodes(World& w);
// Paints the lasting area of the driver at `index` once: its cells go onto the game-form cell
// layers under the driver's identity. A driver without an effect or spell rule paints nothing.
void paintSavedArea(World& w, std::size_t index);

// The current payload of the live area at `Index` of the world's areas.
struct CurrentAreaRecord {
  std::uint32_t Index = 0;
  CurrentAreaPayload Value;
  friend bool operator==(const CurrentAreaRecord&, const CurrentAreaRecord&) = default;
};

// What the byte form's spell-graph section carries: the graph, the world-effect order, the
// current payloads of live areas and the world-effect tokens.
struct SpellContinuation {
  std::optional<SavedSpellGraph> Graph;
  std::optional<std::vector<WorldEffectRef>> Order;
  std::vector<CurrentAreaRecord> Areas;
  std::vector<SavedObjectToken> Tokens;
  friend bool operator==(const SpellContinuation&, const SpellContinuation&) = default;
};

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

SpellContinuation currentSpellContinuation(const World& w);
// The section's one encoding; the reader takes any spacing and key order but asks for it back.
std::string spellContinuationJSON(const SpellContinuation& c);
Result<SpellContinuation> parseSpellContinuation(std::string_view text);
// Appends the section when the world has anything it carries.
Result<Bytes> appendSavedSpellGraph(const World& w, Bytes form);
// The reader of versions 97 and 98; on failure the world is left as it was.
Status unmarshalSavedSpellGraph(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
