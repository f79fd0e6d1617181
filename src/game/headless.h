// Headless scenarios: a versioned JSON file that scripts one run without a window, its records,
// the strict reading with its key check, the validation, the synthetic mission world and the
// mission-stage run that writes one JSON event and one text line per step.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"
#include "game/announcer.h"
#include "game/eventtext.h"
#include "installinfo/archives.h"
#include "sim/items_ops.h"
#include "sim/tick.h"
#include "sim/world.h"

namespace vellmark::ui {
class App;
}

namespace vellmark::game {

class FrontEnd;

// The highest scenario version this build reads.
inline constexpr std::int64_t kHeadlessVersion = 10;
// The most ticks one wait_ticks step may ask for.
inline constexpr std::int64_t kMaxWaitTicks = 10'000'000;
// The tick budget of a wait_until step without ticks, and of the pick_item walk.
inline constexpr std::int64_t kHeadlessTickBudget = 40000;

// Records of the file. Optional keys whose 0 or false still states something are std::optional.

struct HeadlessWindow {
  std::int64_t W = 0;
  std::int64_t H = 0;
};

struct HeadlessCell {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t Radius = 0;
};

// A unit's carried item code, summed over its carried stacks.
struct HeadlessCarry {
  std::uint16_t Code = 0;
  std::optional<std::uint32_t> Count;
  bool Absent = false;
};

struct HeadlessUntil {
  std::string Unit;
  std::optional<HeadlessCell> Within;
  std::optional<bool> Dead;
  std::string Outcome;
  std::string Screen;
  std::optional<bool> Notice;
  std::string Control;

  // The condition as messages show it.
  std::string String() const;
};

struct HeadlessUnitAssertion {
  std::optional<bool> Alive;
  std::optional<std::int32_t> X;
  std::optional<std::int32_t> Y;
  std::optional<HeadlessCell> Within;
  std::optional<std::int32_t> HPAtLeast;
  std::optional<std::int32_t> HPAtMost;
  std::optional<std::int32_t> ManaAtLeast;
  std::optional<std::int32_t> ManaAtMost;
  std::optional<std::uint16_t> Autocast;
  std::optional<std::uint32_t> Owner;
  std::optional<std::uint32_t> Group;
  std::vector<HeadlessCarry> Carries;
};

struct HeadlessWorldAssertion {
  std::string Outcome;
  std::optional<std::uint64_t> TickAtLeast;
  std::optional<std::uint64_t> TickAtMost;
  std::optional<std::int64_t> UnsupportedAtMost;
  std::optional<std::int64_t> ReachedUnsupportedAtMost;
  std::optional<std::int64_t> AliveAtLeast;
  std::optional<std::int64_t> FallenAtMost;
  std::vector<std::int32_t> Latched;
  std::vector<std::int32_t> NotLatched;
  std::vector<std::int32_t> Announced;
};

// The front end's clause records: read and validated here, checked by the front-end stage.

struct HeadlessShopPointRef {
  std::string Surface;
  std::int64_t Index = 0;
  std::optional<std::uint16_t> Code;
};

struct HeadlessPoint {
  std::optional<std::uint32_t> Spell;
  std::optional<std::int64_t> DollSlot;
  bool DollBox = false;
  std::optional<std::int64_t> PackCell;
  std::optional<std::uint16_t> PackCode;
  bool Ground = false;
  std::optional<HeadlessShopPointRef> Shop;
  bool ShopIdle = false;
  std::optional<std::int64_t> WorldMapMission;
  bool WorldMapTown = false;
  bool WorldMapMiss = false;
  std::string Document;
  bool TipClose = false;
  std::int64_t OffsetX = 0;
  std::int64_t OffsetY = 0;
};

struct HeadlessCharacter {
  std::string Difficulty;
  std::string Name;
  std::string Sex;
  std::string Class;
  std::string Skill;
  std::map<std::string, std::int64_t> Stats;
};

struct HeadlessMemberAssertion {
  std::string ID;
  std::optional<std::int64_t> XP;
  std::optional<std::int32_t> Defense;
  std::optional<std::int32_t> Absorption;
  std::optional<std::int32_t> Load;
  std::optional<std::int32_t> Capacity;
  std::optional<bool> Temporary;
  std::map<std::string, std::int32_t> Skills;
  std::string SameCharacterAs;
};

struct HeadlessDocumentAssertion {
  std::optional<std::int64_t> Element;
  std::optional<std::int64_t> Elements;
  std::optional<std::int64_t> Page;
  std::optional<std::int64_t> Pages;
  std::optional<bool> Picture;
};

// A quick-spell slot; a slot written as a bare number is its spell.
struct Shortcut {
  std::uint32_t Spell = 0;
  std::uint32_t Item = 0;
};

struct HeadlessStateAssertion {
  std::optional<std::vector<Shortcut>> QuickSpells;
  std::optional<std::uint32_t> CurrentSpell;
  std::optional<bool> SpellArmed;
  std::optional<std::int64_t> Difficulty;
  std::string Screen;
  std::optional<std::int64_t> Mission;
  std::string Notice;
  std::string TownPlace;
  std::optional<std::uint32_t> Purse;
  std::optional<std::uint32_t> Documents;
  std::optional<std::int64_t> CollectedDocuments;
  std::optional<std::int64_t> MemberCount;
  std::vector<HeadlessMemberAssertion> Members;
  std::optional<HeadlessDocumentAssertion> Document;
};

struct HeadlessSlotClause {
  std::int64_t Slot = 0;
  std::optional<std::uint16_t> Code;
  bool Empty = false;

  // Whether the slot of the twelve codes holds what the clause says; the label names them.
  Status holds(std::string_view label, const std::array<std::uint16_t, 12>& codes) const;
};

struct HeadlessCarryClause {
  std::uint16_t Code = 0;
  std::optional<std::int64_t> Count;
  bool Absent = false;

  // Whether the list of codes holds the clause's code as the clause says.
  Status holds(const std::vector<std::uint16_t>& codes, std::string_view label) const;
};

struct HeadlessInventoryAssertion {
  std::optional<std::uint32_t> Subject;
  std::optional<bool> WeaponFallback;
  std::vector<HeadlessSlotClause> Figure;
  std::vector<HeadlessSlotClause> Equipment;
  std::vector<HeadlessCarryClause> Carries;
  std::vector<HeadlessCarryClause> Sacks;
};

struct HeadlessShopAssertion {
  std::optional<std::int64_t> Member;
  std::optional<std::int64_t> Gold;
  std::vector<HeadlessSlotClause> Doll;
  std::vector<HeadlessSlotClause> Worn;
  std::vector<HeadlessCarryClause> Carries;
  std::vector<HeadlessCarryClause> Table;
};

// The inventory and the shop room as the front end shows them, captured for their assertions.
struct HeadlessSack {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Gold = 0;
  std::vector<std::uint16_t> Items;
};
struct HeadlessInventoryState {
  std::uint32_t Subject = 0;
  bool WeaponFallback = false;
  std::array<std::uint16_t, 12> Figure{};
  std::array<std::uint16_t, 12> Equipment{};
  std::vector<std::uint16_t> Carried;
  std::vector<HeadlessSack> Sacks;
};
struct HeadlessTablePlace {
  std::uint16_t Code = 0;
  std::int32_t Price = 0;
  std::int32_t Count = 0;
  bool Mine = false;  // the party's own item, not one from a shelf
};
struct HeadlessShopState {
  std::int64_t Member = 0;
  std::int64_t Gold = 0;
  std::array<std::uint16_t, 12> Doll{};
  std::array<std::uint16_t, 12> Worn{};
  std::vector<std::uint16_t> Carried;
  std::vector<HeadlessTablePlace> Table;
};
// The first failed check of an assertion against the captured state; none captured fails.
Status assertHeadlessInventory(const std::optional<HeadlessInventoryState>& state,
                               const HeadlessInventoryAssertion& a);
Status assertHeadlessShop(const std::optional<HeadlessShopState>& state,
                          const HeadlessShopAssertion& a);

struct HeadlessStep {
  std::string Command;
  std::string Target;
  std::string Key;
  std::int64_t Ticks = 0;
  std::string Name;
  std::string ID;
  std::string Directory;
  std::string Path;
  bool Scaled = false;
  std::string Unit;
  std::string Order;
  std::optional<std::int32_t> X;
  std::optional<std::int32_t> Y;
  std::optional<std::uint32_t> Spell;
  std::optional<std::uint32_t> Player;
  std::optional<HeadlessCharacter> Character;
  std::string Action;
  std::optional<HeadlessPoint> At;
  std::optional<HeadlessMemberAssertion> Member;
  std::optional<HeadlessStateAssertion> State;
  std::optional<HeadlessUntil> Until;
  std::optional<HeadlessUnitAssertion> Expect;
  std::optional<HeadlessWorldAssertion> World;
  std::optional<HeadlessInventoryAssertion> Inventory;
  std::optional<HeadlessShopAssertion> Shop;

  // The command trimmed and lower-cased.
  std::string CommandName() const;
};

struct HeadlessUnitSpec {
  std::string Ref;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
  std::int32_t HP = 0;
  std::int32_t MaxHP = 0;
  std::int32_t Damage = 0;
  std::uint8_t ScanRange = 0;
  bool AlwaysHits = false;
  std::int32_t Mana = 0;
  std::int32_t MaxMana = 0;
  std::int32_t Mind = 0;
  std::vector<std::uint32_t> KnownSpells;
  std::uint16_t Autocast = 0;
  std::int32_t RotationSpeed = 0;
};

struct HeadlessSpellSpec {
  std::uint16_t ID = 0;
  std::int32_t ManaCost = 0;
  std::uint8_t School = 0;
  std::uint8_t MaxRange = 0;
  std::int32_t DamageMin = 0;
  std::int32_t DamageMax = 0;
  bool TargetsUnit = false;
  bool Area = false;
  std::int32_t AreaDuration = 0;
  std::string Arm;
};

// The synthetic world a scenario may describe instead of an install.
struct HeadlessWorldSpec {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint64_t Seed = 0;
  std::vector<HeadlessUnitSpec> Units;
  std::vector<std::array<std::uint32_t, 2>> Hostile;
  std::vector<HeadlessSpellSpec> Spells;
};

struct HeadlessScenario {
  std::int64_t Version = 0;
  std::string Stage;
  std::string Assets;
  std::int64_t Mission = 0;
  std::string Difficulty;
  bool Mage = false;
  std::optional<HeadlessWorldSpec> World;
  std::optional<HeadlessWindow> Window;
  std::string OriginalSaves;
  std::string Saves;
  std::vector<HeadlessStep> Steps;

  // Stage trimmed and lower-cased, "frontend" when empty.
  std::string StageName() const;
  // Assets trimmed and lower-cased, "install" when empty.
  std::string AssetSource() const;
};

// Reading and validating.

// Reads a scenario file strictly, validates it and resolves its paths against its folder.
Result<HeadlessScenario> ReadHeadlessScenario(const std::string& path);
// The same over a file's bytes, with `folder` the absolute folder that holds it.
Result<HeadlessScenario> DecodeHeadlessScenario(std::string_view bytes, const std::string& folder);
// The case-blind key check over a whole file; a file that does not decode passes it.
Status checkScenarioKeys(std::string_view bytes);

Status Validate(const HeadlessScenario& scenario);
Status validateStep(const HeadlessStep& step, std::int64_t version, std::string_view stage);
Status validateWorld(const std::optional<HeadlessWorldSpec>& spec);
Status validateOrder(const HeadlessStep& step);
Status validateUntil(const HeadlessUntil& until, std::string_view stage);
Status validateFrontEnd(const HeadlessUntil& until);
Status validateUnitAssertion(const std::optional<HeadlessUnitAssertion>& expect);
Status validateWorldAssertion(const std::optional<HeadlessWorldAssertion>& world);
Status validatePoint(const std::optional<HeadlessPoint>& at);
Status validateCharacter(const std::optional<HeadlessCharacter>& character);
Status validateInventoryAssertion(const std::optional<HeadlessInventoryAssertion>& inventory);
Status validateShopAssertion(const std::optional<HeadlessShopAssertion>& shop);

// The difficulty word: 1 easy, 2 normal (also empty), 3 hard.
Result<int> headlessDifficulty(std::string_view word);
// The screen a front-end wait names, trimmed and lower-cased.
Result<std::string> headlessScreenNamed(std::string_view name);
// The names of the commands a stage admits at a version, sorted.
std::vector<std::string> headlessCommandNames(std::string_view stage, std::int64_t version);

// References to units: the form letter and number of "uNN", "pN" or "eNN".
struct HeadlessRef {
  char Form = 0;
  std::int64_t Number = 0;
};
Result<HeadlessRef> headlessRefParts(std::string_view ref);

// A census row of script arms this build could not run.
struct HeadlessGapCount {
  std::string Kind;
  std::int32_t Op = 0;
  std::int64_t Times = 0;
};

// A scripted event message the run raised, with its text for the party's audience.
struct HeadlessAnnouncement {
  std::int32_t Message = 0;
  std::uint64_t Tick = 0;
  bool Reserved = false;  // message 255, which has no text
  bool Shipped = false;   // the install holds its text
  bool Shown = false;     // the text has a part for this audience
  std::vector<std::string> Parts;
  friend bool operator==(const HeadlessAnnouncement&, const HeadlessAnnouncement&) = default;
};

// A unit as a report step lists it.
struct HeadlessUnitState {
  std::string Ref;  // empty when nothing names it
  std::uint32_t Entity = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t HP = 0;
  std::int32_t MaxHP = 0;
  std::uint32_t Owner = 0;
  std::uint32_t Group = 0;
};

// The world after a step; the three lists are filled on report steps only.
struct HeadlessWorldState {
  std::uint64_t Tick = 0;
  std::string Outcome;
  std::int64_t Alive = 0;
  std::int64_t Fallen = 0;
  std::int64_t Unsupported = 0;
  std::int64_t ReachedUnsupported = 0;
  std::uint64_t Hash = 0;
  std::vector<HeadlessGapCount> Census;
  std::vector<HeadlessUnitState> Units;
  std::vector<HeadlessAnnouncement> Announcements;
};

// Whether each unit was living when the run began, by identity.
using HeadlessStartTable = std::map<sim::EntityID, bool>;

struct Mission;

// The mission world a run steps, with the references its steps name units by.
struct PlayWorld {
  sim::World World;
  std::map<std::uint16_t, sim::EntityID> Script;
  std::vector<sim::EntityID> Party;
  // The census of unrunnable script arms the run reached, by operation.
  std::map<std::int32_t, std::int64_t> Instants;
  std::map<std::int32_t, std::int64_t> Checks;
  std::map<std::int32_t, std::int64_t> Unresolved;
  // The quest documents' rule every sack pickup of the run follows.
  sim::SackDocuments documents;
  // Scripted event messages: the announcer, where their texts come from, who reads them, and
  // every one raised so far.
  std::optional<Announcer> ann;
  std::int64_t mission = 0;
  std::shared_ptr<const vfs::EntrySource> src;
  // How the install's game reads an event text, with its edition; none reads the first game's.
  EventTextReader eventText = nullptr;
  std::shared_ptr<const base::Edition> edition;
  EventAudience audience;
  std::vector<HeadlessAnnouncement> announced;

  // The unit identity a reference names.
  Result<sim::EntityID> Resolve(std::string_view ref) const;
  // Every named unit's reference: script names, then party names over them.
  std::map<sim::EntityID, std::string> refNames() const;
  // The group a unit reports: its game-form group's selector, else its placed group.
  std::uint32_t registryGroupOrPlaced(const sim::Entity& e) const;
  // One traced tick with the commands.
  Status StepTraced(const std::vector<sim::Command>& commands);
  std::int64_t censusTotal() const;
  std::vector<HeadlessGapCount> rows() const;
  // Arms the announcer over an installed mission, its texts read as the table's game reads
  // them; a synthetic world is never armed.
  void watchAnnouncements(const Mission* m, std::shared_ptr<const vfs::EntrySource> texts,
                          const NPCFaces* faces, const data::Table* table);
  // Records the announcements of the tick just stepped.
  void sampleAnnouncements();
  HeadlessAnnouncement announcementOf(std::int32_t message) const;
  // Whether each unit lives now.
  HeadlessStartTable startTable() const;
  HeadlessWorldState worldState(const HeadlessStartTable& start, bool report) const;
};

// Units living now, and units fallen since the start table was made.
std::pair<std::int64_t, std::int64_t> headlessCounts(const PlayWorld& pw,
                                                     const HeadlessStartTable& start);
// The script arms the world's program marks as beyond this build; 0 without a program.
std::int64_t unsupportedArms(const sim::World& w);
// "won" for outcome 1, "lost" for 2, "undecided" for anything else.
std::string headlessOutcomeName(std::uint8_t outcome);

// Install text bytes in code page 866 as text, untrimmed.
std::string decodeInstallText(std::string_view bytes);

// The play world of a started mission, its quest documents kept by the starting hero; none
// without a mission. Its announcements are armed afterwards.
std::optional<PlayWorld> NewPlayWorld(const Mission* m);

// The synthetic world of a scenario.
Result<PlayWorld> BuildWorld(const std::optional<HeadlessWorldSpec>& spec);

// A scenario's mission started on an install.
struct ScenarioMission {
  std::int64_t Number = 0;
  std::string Address;
  std::optional<Error> RaiseErr;  // the mission script's decoding failure
};
struct StartedMission {
  PlayWorld World;
  ScenarioMission Mission;
};
// The scenario's campaign mission started on the install with the default party.
Result<StartedMission> StartScenarioMission(
    const std::shared_ptr<const installinfo::Archives>& archives, const HeadlessScenario& scenario);

// Runs the scenario's steps on a world, one JSON event to `out` and one text line to `err` per
// step; answers the first failure.
Status RunPlayScenario(PlayWorld& world, std::ostream& out, std::ostream& err,
                       const HeadlessScenario& scenario);
// Drives the application object through the scenario's steps without a window.
Status RunHeadlessScenario(FrontEnd& fe, ui::App& app, std::ostream& out, std::ostream& err,
                           const HeadlessScenario& scenario);

// JSON text with <, > and & written as \u003c, \u003e and \u0026.
std::string headlessEscapeJSON(std::string_view compact);

}  // namespace vellmark::game
