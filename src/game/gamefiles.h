// The per-game file profile: where the two games keep the same kind of data in different
// files or differ in a small rule outside the simulation, the difference is one field of one
// record per game. Code that needs it takes its game's record and reads the field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/edition.h"
#include "data/equipment.h"
#include "data/npccatalogue.h"
#include "data/table.h"
#include "errs/errs.h"
#include "formats/databin/databin.h"
#include "image/image.h"
#include "installtext/installtext.h"
#include "vfs/source.h"

namespace vellmark::data {
class Table;
}

namespace vellmark::game {

struct DollSoundProfile {
  std::string PutOn;  // sound member played when an item is put on; "" for none
  std::string TakeOff;
};

struct MultiplayerMapRule {
  std::uint32_t MinWord70 = 0;
  bool ShowLevel = false;
};

struct CharacterStore {
  std::string dir;
  std::string ext;
  std::string newEntry;
  bool newestFirst = true;
};

struct FlightProfile {
  std::uint8_t Release = 0;
  bool StartFromMovedCaster = false;
  bool ShotsNeedArt = false;
  bool registryRows = false;
  bool drawnClass = false;
};

struct TeleportProfile {
  bool run = false;
  bool messageSound = false;
  bool soundAtStart = false;
};

struct UnitVoiceRules {
  std::string dir;
  std::array<std::array<std::string, 4>, 2> voices;  // [male, female][mage, -, fighter, peasant]
  bool heroArm = false;
  std::array<std::int32_t, 2> hires{};
  std::array<std::int32_t, 2> woundWords{};
  std::vector<std::string> selection;  // selection sounds left drawn; empty for none
};

struct ObjectiveRules {
  bool subobjectives = false;
  bool lossEntries = false;
  bool npcKeys = false;
};

struct GeneratorRules {
  bool templates = false;
  bool classProfile = false;
  bool campaignOutfit = false;
  bool documents = false;
  bool roomCard = false;
  std::int32_t start = 0;
};

struct MissionScreenRules {
  std::int32_t columnWidth = 160;
  bool noticeOnScreen = true;
  bool usableInExplored = false;
  std::optional<std::array<std::uint8_t, 4>> minimapColour;  // r, g, b, a
  bool movieOnScreen = false;
};

struct FacePoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const FacePoint&, const FacePoint&) = default;
};

// The part of a face picture that a dialogue shows, for the authored dialogue layout.
inline constexpr image::Rect kAuthoredFaceWindow{36, 8, 108, 100};

// Where the face picture of a speaking creature is cut: the 72 x 96 window whose top-left
// corner its unit type names (a y of -1 names none), else the fallback.
struct PortraitWindowRules {
  image::Rect fallback;
  std::map<std::int32_t, FacePoint> byType;
};

// Speaker faces by speaker identity.
using NPCFaces = std::map<std::int32_t, data::NPCFace>;
// The worn items of a Humans row, by row.
using RowOutfitReader = std::function<Result<data::Equipment>(int row)>;

// The briefing of a mission, and the text of one of its events (nothing when absent).
using BriefingReader = Result<std::string> (*)(const vfs::EntrySource* src,
                                               const base::Edition& edition, std::int64_t mission);
using EventTextReader = std::optional<vfs::Bytes> (*)(const vfs::EntrySource* src,
                                                      const base::Edition& edition,
                                                      std::int64_t mission, std::int64_t event);

// Fields whose values are records of other subsystems (hover rules, cursor hot spots, layouts,
// editor tables, script compilers, item namers and so on) join this record with those
// subsystems.
struct GameFiles {
  base::Game game;
  DollSoundProfile dollSounds;
  databin::Layout table;
  std::string newMapNote;
  bool catalogPalettes = false;
  std::uint8_t scriptDialect = 0;
  BriefingReader briefing = nullptr;
  EventTextReader eventText = nullptr;
  bool carryStockOnly = false;
  std::uint8_t unitKeys = 0;  // how map placements key their rows (the table's UnitKeys)
  std::uint8_t freshPlayers =
      0;  // how a map's mission fills its players (the table's FreshPlayers)
  std::uint8_t itemNamer = 0;
  std::optional<data::CreatureDifficulty>
      creatureDifficulty;  // none: the first game's  // how items without a name are named (the
                           // table's ItemNamer)
  bool storedFormMerge = false;
  bool storedOwnWeight = false;
  bool storedWeaponSpell = false;
  bool spellArms = false;  // spells take their arms from the catalogue (the table's SpellArms)
  // Builds the table's draw of the items units leave when they die; none: they leave none.
  data::DeathItemCandidates (*deathItems)(const data::Table& table) = nullptr;
  bool releasedSpellReadout = false;
  bool shippedPlayerColours = false;
  std::string itemNameKeys;
  std::string itemPacket;
  std::string terrainCosts;
  std::string planeCosts;
  std::vector<std::int32_t> autoCastCaptions;
  bool ownSaves = false;
  bool boundedSaveView = false;
  bool characterDelete = false;
  MultiplayerMapRule multiplayerMaps;
  CharacterStore characters;
  bool orderThresholds = false;
  bool heroSavedType = false;
  bool missionBookClosed = false;
  bool missionPackClosed = false;
  bool missionHeroSelected = false;
  bool purseMoneyWord = false;
  MissionScreenRules missionScreen;
  std::string dialogueDefault;
  bool humanSpeakers = false;
  std::int32_t heroSpeaker = 0;
  bool schoolPoolExperience = false;
  bool classStatCaps = false;
  bool actorKindWords = false;
  bool fallbackSpeakers = false;
  bool unitSpeakers = false;
  bool creatureRowPictures = false;
  bool creaturePortraits = false;
  PortraitWindowRules portraitWindows;
  bool manaSpellcaster = false;
  bool bookSpellcaster = false;
  bool fogStampOnMove = false;
  FlightProfile flight;
  bool targetMarkOnRelease = false;
  TeleportProfile teleportCast;
  bool commonBurstSound = false;
  bool projectileCounter = false;
  bool mageCardWeaponSpell = false;
  bool loadedTavernStock = false;
  UnitVoiceRules unitVoices;
  ObjectiveRules objectives;
  GeneratorRules generator;

  // Whether a spell takes over a body; a spell above 65535 never does.
  Result<bool> spellTakesBody(std::int64_t spell) const;

  // The faces of a table's speakers: its catalogue's faces; with speakers on, in a game whose
  // humans speak, also the speaking humans of its Humans rows (dressed by RowOutfit), fallback
  // faces and speaking creatures. No table gives none.
  Result<NPCFaces> npcFaceList(const data::Table* table, bool speakers) const;
  // The same with the humans dressed by outfit.
  Result<NPCFaces> npcFaceList(const data::Table* table, bool speakers,
                               const RowOutfitReader& outfit) const;
};

// The second game's profile for "kes2", the first game's for any other identifier.
const GameFiles& filesOf(const base::Game& game);

// The first game's briefing: the mission's briefing file, CP866, trimmed.
Result<std::string> MissionObjectives(const vfs::EntrySource* src, std::int64_t mission);

inline constexpr errs::Kind ErrSecondBriefingNotBuilt{
    "the second game's mission briefing is not available yet"};
inline constexpr errs::Kind ErrSpellArmsNotBuilt{"the spell-arm table is not available yet"};

}  // namespace vellmark::game
