// Structures in the installed game's own form (SavedStructure) and the game's per-cell structure
// bindings (SavedStructureCell), kept beside the live structures so that a save written in the
// game's format carries the structures as the game stores them: imported from a save of the
// installed game, or constructed for a world never loaded from one.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "errs/errs.h"
#include "sim/byteform.h"
#include "sim/structures.h"

namespace vellmark::sim {

struct World;

bool savedClassKnown(SavedStructureClass c);
bool savedClassGenerated(SavedStructureClass c);
// 5 to 8 onto 1 to 4; every other value unchanged.
SavedStructureClass savedBaseClass(SavedStructureClass c);

// The first rule the records break against the live structures (sorted by ID), or none.
std::optional<Error> validateSavedStructures(std::span<const Structure> structures,
                                             std::span<const SavedStructure> saved,
                                             std::span<const SavedStructureCell> cells);

// Installs generated records on a fresh world (tick 0, no records yet).
Status ConstructSavedStructures(World& w, std::span<const SavedStructure> saved,
                                std::span<const SavedStructureCell> cells);
// Replaces the world's structures with a save's and installs their game forms and block plane.
Status ImportOriginalStructures(World& w, std::span<const Structure> structures,
                                std::span<const SavedStructure> saved,
                                std::span<const SavedStructureCell> cells,
                                std::span<const std::uint8_t> block);

struct SavedStructureSet {
  std::vector<SavedStructure> saved;
  std::vector<SavedStructureCell> cells;
  bool present = false;
};
SavedStructureSet SavedStructures(const World& w);

// The section's body: empty when the world keeps no game-form structures.
Bytes savedStructureBody(const World& w);
// The form with the body and its length appended.
Bytes appendSavedStructureSection(const World& w, Bytes form);

struct SplitSavedStructures {
  ByteSpan rest;
  SavedStructureSet set;
};
// Reads the section from the end of a form; checks the layout only.
Result<SplitSavedStructures> splitSavedStructureSection(ByteSpan form);

// The structure-owner section: the identity and owner of each structure with an owner, written
// only when the game's rules keep owners.
Result<Bytes> appendStructureOwners(const World& w, Bytes form);
Status unmarshalStructureOwners(World& w, ByteSpan form, bool proven);

// The structure-blocking section: the identity and blocking mask of each structure whose mask
// differs from its attach mask, written only when one does.
Result<Bytes> appendStructureBlocking(const World& w, Bytes form);
Status unmarshalStructureBlocking(World& w, ByteSpan form, bool proven);
// Whether the form carries the structure-blocking section among its nested sections.
bool HasStructureBlockingForm(ByteSpan form);

}  // namespace vellmark::sim
