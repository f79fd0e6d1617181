#include "mapload/missionstart.h"

#include <map>
#include <utility>
#include <vector>

#include "data/table.h"
#include "exact/exact.h"
#include "formats/zmp/map.h"
#include "mapload/actordef.h"
#include "mapload/border.h"
#include "mapload/currentplayers.h"
#include "mapload/diary.h"
#include "mapload/herobands.h"
#include "mapload/itemnames.h"
#include "mapload/originalhuman.h"
#include "mapload/outposts.h"
#include "mapload/partyactors.h"
#include "mapload/partypotions.h"
#include "mapload/partystock.h"
#include "mapload/passability.h"
#include "mapload/placed.h"
#include "mapload/roster.h"
#include "mapload/spellbooks.h"
#include "mapload/structureuse.h"
#include "sim/buildingcasters.h"
#include "sim/cellentry.h"
#include "sim/diary.h"
#include "sim/facing.h"
#include "sim/flightinputs.h"
#include "sim/items.h"
#include "sim/items_ops.h"
#include "sim/missionplacement.h"
#include "sim/movers.h"
#include "sim/outposts.h"
#include "sim/players.h"
#include "sim/profile.h"

namespace vellmark::mapload {

namespace {

// The fallback drop cell lies 30 + a draw of 0 to 70 on each axis.
constexpr std::int32_t kFallbackBase = 30;
constexpr std::int32_t kFallbackSpread = 70;

// The generator takes over from the draws when they run the game's own.
void takeGameGenerator(sim::World& w, const sim::Draws& draws) {
  if (draws.Original()) sim::SetRandom(w, random::ModeOriginal, draws.State() & 0xFFFFFFFFULL);
}

// The map's start facings by unit identity: facing bytes 1 to 8 give an index, others none.
std::map<sim::EntityID, std::uint8_t> mapFacings(const zmp::Map* map) {
  std::map<sim::EntityID, std::uint8_t> out;
  if (map == nullptr) return out;
  for (std::size_t j = 0; j < map->Units.size(); ++j) {
    const std::uint8_t f = map->Units[j].Tail.Facing;
    if (f >= 1 && f <= 8) out[static_cast<sim::EntityID>(j)] = static_cast<std::uint8_t>(f - 1);
  }
  return out;
}

// Draws the start facings of the world's units; the draws advance as the generator does.
void drawFacings(sim::World& w, const zmp::Map* map, sim::Draws& draws) {
  std::vector<std::size_t> withdrawn;
  if (auto before = withdrawnBefore(map)) {
    for (const int n : *before) withdrawn.push_back(static_cast<std::size_t>(n));
  }
  sim::Rng g{.state = draws.State(), .original = draws.Original()};
  sim::ConstructPlacementFacings(&w, &g, withdrawn, mapFacings(map));
  draws = draws.Original() ? sim::Draws::Game(static_cast<std::uint32_t>(g.state))
                           : sim::Draws::SplitMix(g.state);
}

// The drop cell: one of the map's, drawn, or a drawn fallback when none is usable.
void chooseDrop(Start& start, const zmp::Map* map, sim::Draws& draws) {
  const std::vector<Cell> cells = DropCells(map);
  start.Authorised = static_cast<std::int64_t>(cells.size());
  if (!cells.empty()) {
    const std::int32_t last = exact::wrapInt32(static_cast<std::int64_t>(cells.size()) - 1);
    start.Drop = cells[static_cast<std::size_t>(draws.Upto(last))];
  }
  if (start.Drop.X == 0 || start.Drop.Y == 0) {
    start.Fallback = true;
    start.Drop.X = kFallbackBase + draws.Upto(kFallbackSpread);
    start.Drop.Y = kFallbackBase + draws.Upto(kFallbackSpread);
  }
}

// The parts of a world another is built from: its relations, sacks, stock, spell rules, raised
// body template and structures, over the terrain.
sim::WorldSetup partsOf(const sim::World& w, sim::Terrain terrain) {
  sim::WorldSetup setup;
  setup.Terrain = std::move(terrain);
  setup.Relations = w.Relations();
  setup.Sacks = sim::Sacks(w);
  setup.Stock = sim::Stocks(w);
  setup.Spells = w.spells;
  setup.Ghost = w.ghost;
  setup.Structures = w.Structures();
  return setup;
}

// What a rebuilt world takes over from the map, the table and the world it replaces: rules,
// flight inputs, diary units, cell tails and building casters.
Status finishRebuilt(sim::World& w, const sim::World& from, const zmp::Map* map,
                     const data::Table* table) {
  takeTableRules(w, table);
  if (table != nullptr && table->FlightInputs) {
    VM_CHECK(sim::SetFlightInputs(w, *table->FlightInputs));
  }
  sim::CopyDiaryUnits(w, &from);
  const std::vector<sim::CellTail> tails = sim::CellTails(from);
  VM_CHECK(sim::DeclareCellTails(w, tails));
  sim::DeclareBuildingCasters(w, BuildingCasters(map, &w));
  return {};
}

Result<sim::World> rebuild(const sim::World& from, std::span<const sim::Entity> units,
                           sim::WorldSetup setup, sim::ScriptRef script) {
  return sim::NewStructuredWorld(kMissionWorldSeed, from.bounds.Width, from.bounds.Height, 0, units,
                                 std::move(script), std::move(setup));
}

}  // namespace

Result<StartedWorld> startMission(const zmp::Map* map, std::shared_ptr<const data::Table> table,
                                  std::int64_t difficulty, std::span<const PartyMember> given,
                                  std::int64_t mission, sim::Draws* given_draws, bool skip_movers) {
  Party party = OwnParty(given);
  table = tableForPartyNPCs(std::move(table), party, mission);
  party = NormalizePartyShieldLoadouts(party, table.get());
  const data::Table* t = table.get();

  VM_TRY(Roster roster, FromZMPRoster(map, t, difficulty));
  sim::World& rw = roster.World;

  sim::Draws fixed = sim::Draws::SplitMix(sim::Draws::kMissionStart);
  sim::Draws& draws = given_draws != nullptr ? *given_draws : fixed;
  drawFacings(rw, map, draws);

  StartedWorld out;
  Start& start = out.Start;
  start.ConstructionTable = table;
  start.Roster = roster.Templates;
  chooseDrop(start, map, draws);
  if (t != nullptr) {
    if (auto spells = CheckedSpellRules(t); !spells) {
      start.Diagnostics.push_back("spell table not loaded: " + spells.error().message());
    }
  }

  sim::Terrain terrain = Planes(map, t);
  // One flag a member, as a span of bools (which a vector of bools cannot give).
  const std::unique_ptr<bool[]> preset = std::make_unique<bool[]>(party.size());
  start.Cells.assign(party.size(), start.Drop);
  for (std::size_t k = 0; k < party.size(); ++k) {
    const auto& saved = party[k].Saved;
    if (saved && !(saved->Cell == Cell{})) {
      start.Cells[k] = saved->Cell;
      preset[k] = true;
    }
  }

  if (party.empty()) {
    takeGameGenerator(rw, draws);
    if (!skip_movers) sim::ConstructMissionMovers(rw, {});
    out.World = std::move(rw);
    return out;
  }

  std::vector<sim::Entity> units = rw.Entities();
  std::vector<sim::Stock> party_stock;
  PartyMember leader;
  for (const PartyMember& m : party) {
    if (m.StartingHero) {
      leader = m;
      break;
    }
  }
  start.IDs.assign(party.size(), 0);
  for (std::size_t k = 0; k < party.size(); ++k) {
    const auto j = static_cast<sim::EntityID>(units.size());
    VM_TRY(PartyActor actor,
           partyMemberActor(t, party[k], j, start.Cells[k], leader, partyActorKind));
    start.IDs[k] = j;
    units.push_back(std::move(actor.Unit));
    if (actor.Stock) party_stock.push_back(std::move(*actor.Stock));
  }

  start.Crowded = sim::PlaceMissionParty(
      rw.bounds.Width, rw.bounds.Height, terrain.Block, units, units.size() - party.size(),
      std::span<const bool>(preset.get(), party.size()), start.Drop.X, start.Drop.Y, draws);
  for (std::size_t k = 0; k < party.size(); ++k) {
    const sim::Entity& e = units[static_cast<std::size_t>(start.IDs[k])];
    start.Cells[k] = Cell{e.X, e.Y};
  }

  sim::WorldSetup setup = partsOf(rw, std::move(terrain));
  setup.Stock.insert(setup.Stock.end(), std::make_move_iterator(party_stock.begin()),
                     std::make_move_iterator(party_stock.end()));
  VM_TRY(sim::World w, rebuild(rw, units, std::move(setup), nullptr));
  VM_CHECK(finishRebuilt(w, rw, map, t));
  declareItemWeights(&w, t);
  VM_CHECK(initializeCurrentPlayers(w, map, t));
  VM_CHECK(initializePotions(w, party, t, start, &start.Diagnostics));
  VM_CHECK(initializeOriginalHumanMovement(w, party, start));
  DeclareSourceConstructors(&w, t);

  takeGameGenerator(w, draws);
  if (!skip_movers) sim::ConstructMissionMovers(w, start.IDs);
  out.World = std::move(w);
  return out;
}

Result<StartedWorld> StartCampaignMission(const zmp::Map* map,
                                          std::shared_ptr<const data::Table> table,
                                          std::int64_t difficulty,
                                          std::span<const PartyMember> party,
                                          std::int64_t mission) {
  VM_TRY(StartedWorld out,
         startMission(map, std::move(table), difficulty, party, mission, nullptr, false));
  VM_CHECK(dropTownPotionRecords(out.World, party, out.Start));
  return out;
}

Result<StartedWorld> startMissionScripted(const zmp::Map* map,
                                          std::shared_ptr<const data::Table> table,
                                          std::int64_t difficulty,
                                          std::span<const PartyMember> party, std::int64_t mission,
                                          sim::ScriptRef script, sim::Draws* draws) {
  const sim::GameProfile profile = sim::newGameProfile(sim::dialectOf(script.get()));
  VM_TRY(StartedWorld core,
         startMission(map, table, difficulty, party, mission, draws, profile.holdsScriptState));
  const sim::World& cw = core.World;
  const data::Table* t = table.get();

  const std::vector<sim::Entity> units = cw.Entities();
  VM_TRY(sim::World w, rebuild(cw, units, partsOf(cw, Planes(map, t)), std::move(script)));
  VM_CHECK(finishRebuilt(w, cw, map, t));
  declareItemWeights(&w, t);
  sim::CopyPotionEffects(w, &cw);

  if (const auto players = sim::CurrentPlayers(cw)) {
    const auto participants = sim::PlayerParticipants(cw);
    VM_CHECK(sim::RestoreCurrentPlayers(w, *players,
                                        participants
                                            ? std::span<const sim::PlayerParticipant>(*participants)
                                            : std::span<const sim::PlayerParticipant>{},
                                        participants.has_value()));
  }

  VM_CHECK(initializeOriginalHumanMovement(w, party, core.Start));
  VM_CHECK(dropTownPotionRecords(w, party, core.Start));
  DeclareSourceConstructors(&w, t);
  VM_CHECK(declareSpellCreatures(w, t, difficulty));

  if (cw.rng.original) sim::SetRandom(w, random::ModeOriginal, cw.rng.state & 0xFFFFFFFFULL);
  sim::ConstructMissionMovers(w, core.Start.IDs);
  sim::DeclareOutposts(w, Outposts(map, t));
  return StartedWorld{.World = std::move(w), .Start = std::move(core.Start)};
}

std::map<std::int64_t, sim::EntityID> HeroBandUnits(const zmp::Map* map,
                                                    const std::shared_ptr<const data::Table>& table,
                                                    std::span<const PartyMember> party,
                                                    std::int64_t mission) {
  std::map<std::int64_t, sim::EntityID> out;
  if (map == nullptr) return out;
  const std::vector<PlacedHero> placed = PlacedHeroes(map, table, party, mission);
  std::vector<data::HeroTraits> traits;
  for (const PlacedHero& h : placed) traits.push_back(h.Traits);
  const std::size_t first_member = map->Units.size();
  BindHeroBand(table.get(), party, traits, [&](std::int64_t ordinal, std::int64_t index) {
    if (index < 0) return;
    const auto at = static_cast<std::size_t>(index);
    if (at < party.size()) {
      out[ordinal] = static_cast<sim::EntityID>(first_member + at);
    } else if (at - party.size() < placed.size()) {
      out[ordinal] = static_cast<sim::EntityID>(placed[at - party.size()].Record);
    }
  });
  return out;
}

}  // namespace vellmark::mapload
