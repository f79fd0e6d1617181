// The game's spell effects kept by a world rebuilt from a save: the saved spell graph, its tree
// form and the rules both must keep.
#pragma once

#include <optional>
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

}  // namespace vellmark::sim
