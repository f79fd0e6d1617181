// The install's characters as npc.reg names them, with how each is shown when it speaks, and
// the speaker faces of every Humans row. Mods add a layer of characters of their own.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/equipment.h"
#include "data/npcs.h"
#include "data/tables.h"
#include "formats/reg/reg.h"
#include "image/image.h"

namespace vellmark::data {

// How a speaker is shown.
struct NPCFace {
  int Kind = 0;     // 0 nothing, 1 a hero figure face (Dir and Face), 2 a picture (Class)
  std::string Dir;  // figure folder: "mfighter", "ffighter", "mmage" or "fmage"
  int Face = 0;
  std::int32_t Class = 0;  // the "Picture" number
  bool HasClass = false;
  NPCTokens Tokens;
  int WindowX = 0;
  int WindowY = 0;
  bool HasWindow = false;
  bool Archetype = false;  // stands for the player's kind of hero
  // Faces of male fighter, male mage, female fighter, female mage.
  std::array<int, 4> ArchetypeFaces{};
  bool Start = false;
  std::shared_ptr<const image::RGBA> Picture;  // filled by the art loader
  Equipment Worn;
  std::shared_ptr<const NPCFace> Joined;  // the hero face that shares this speaker key

  struct Figure {
    std::string dir;
    int face = 0;
    bool hero = false;
    friend bool operator==(const Figure&, const Figure&) = default;
  };
  // The figure of an archetype character for a hero drawn from folder `dir`; without
  // `force`, characters whose tokens depend on the player's own kind have none.
  std::optional<Figure> SynthesisedFigure(std::string_view dir, bool force) const;
};

struct NPCEntry {
  std::int32_t ID = 0;
  std::string Section;  // as written
  std::string Name;
  std::string Mod;  // empty for the install's own characters
  std::string Map;  // the placement a mod gives its character
  std::int32_t Unit = 0;
  bool Bound = false;

  friend bool operator==(const NPCEntry&, const NPCEntry&) = default;
};

struct NPCLayerRecord {
  NPCEntry Entry;
  NPCFace Face;
};

struct NPCCatalog {
  std::shared_ptr<const NPCDefs> Defs = std::make_shared<const NPCDefs>();
  std::map<std::int32_t, NPCFace> Faces;
  std::vector<NPCEntry> Entries;  // in section order

  // The first entry with the id.
  std::optional<NPCEntry> Entry(std::int32_t id) const;
  const std::vector<NPCEntry>& Records() const { return Entries; }
  const NPCDefs& Placement() const { return *Defs; }
  const std::map<std::int32_t, NPCFace>& Portraits() const { return Faces; }
  // A catalogue sharing the definitions: the install's entries, then the records; the
  // records' faces over the install's. A previous layer is dropped, not stacked.
  NPCCatalog WithLayer(const std::vector<NPCLayerRecord>& records) const;

 private:
  friend NPCCatalog LoadNPCCatalog(const reg::Reg* registry);
  std::map<std::int32_t, NPCFace> installFaces_;
};

// No registry gives an empty catalogue.
NPCCatalog LoadNPCCatalog(const reg::Reg* registry);

// The words of a flag text, trimmed and lowered, without empty ones and those with a "!".
std::set<std::string> npcFlags(std::string_view text);
// The section has a key of that name (ASCII case ignored).
bool hasKey(const reg::Node& section, std::string_view key);
// The face of every character section, by id.
std::map<std::int32_t, NPCFace> loadNPCFaces(const reg::Reg* registry);

// A speaker face for every Humans row, keyed by the row's speaker key: its server identity, or
// remap's key for a hero who can join the party. me is the player's own hero's key (0: none);
// worn, when given, gives the worn items of a row.
std::map<std::int32_t, NPCFace> HumanSpeakerFaces(const Collection* humans, std::int32_t me,
                                                  const std::map<std::int32_t, std::int32_t>& remap,
                                                  const std::function<Equipment(int row)>& worn);

}  // namespace vellmark::data
