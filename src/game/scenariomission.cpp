#include "game/scenariomission.h"

#include "campaignset/address.h"
#include "data/herobase.h"
#include "data/table.h"
#include "game/definitions.h"
#include "game/headless.h"
#include "gofmt/gofmt.h"
#include "installinfo/archives.h"
#include "mapload/missionstart.h"
#include "mapload/rostertemplate.h"
#include "sim/headlessops.h"

namespace vellmark::game {

namespace {

// How each script dialect's maps are decoded and their scripts compiled.
struct MapDialect {
  Result<zmp::Map> (*open)(bytesio::ByteSpan data);
  mapload::CompiledScript (*compile)(const zmp::Map* map, const mapload::ScriptRefs& refs);
};

Result<zmp::Map> openFirst(bytesio::ByteSpan data) {
  return zmp::Open(data);
}
mapload::CompiledScript compileFirst(const zmp::Map* map, const mapload::ScriptRefs& refs) {
  return mapload::CompileScript(map, refs);
}
mapload::CompiledScript compileSecond(const zmp::Map* map, const mapload::ScriptRefs& refs) {
  return mapload::CompileKES2Script(map, refs);
}

constexpr MapDialect kDialects[2] = {{openFirst, compileFirst}, {zmp::OpenKES2, compileSecond}};

// The units the map's script names: map units by their ids, then the hero band's roles, the
// first two as the hero and the companion.
mapload::ScriptRefs scriptRefs(const zmp::Map& map, const std::shared_ptr<const data::Table>& table,
                               std::span<const mapload::PartyMember> party, std::int64_t mission) {
  mapload::ScriptRefs refs;
  refs.Units = mapload::ScriptUnits(&map, party).value_or(std::map<std::uint16_t, sim::EntityID>{});
  for (const auto& [ordinal, id] : mapload::HeroBandUnits(&map, table, party, mission)) {
    if (ordinal == 0) {
      refs.Hero = id;
      refs.HasHero = true;
    } else if (ordinal == 1) {
      refs.Companion = id;
      refs.HasCompanion = true;
    } else {
      refs.Roles[static_cast<std::uint32_t>(10001 + ordinal)] = id;
    }
  }
  return refs;
}

}  // namespace

Result<mapload::Party> MissionPartyAs(bool mage, const std::optional<data::Weapon>& start_weapon,
                                      const data::Table* table) {
  const auto base = table != nullptr ? data::ChargenBase(table->Humans, mage, false) : std::nullopt;
  if (!base) {
    return errs::fail(gofmt::sprintf("game: the definitions have no base row for a male %s",
                                     mage ? "mage" : "fighter"));
  }
  auto made = mapload::rosterTemplate(table, 0, base->Row, zmp::Unit{});
  if (!made) {
    return errs::fail(gofmt::sprintf("game: Humans row %d does not make a hero", base->Row));
  }
  mapload::PartyMember hero = std::move(*made);
  hero.ID.clear();
  hero.StartingHero = true;
  hero.Mage = mage;
  hero.FigureDir = mage ? "mmage" : "mfighter";
  hero.Name = table->HeroNames[mage ? 1 : 0];
  if (start_weapon) hero.Weapon = start_weapon;
  mapload::Party party{std::move(hero)};
  mapload::NameParty(party);
  return party;
}

Result<Mission> StartMission(const vfs::EntrySource* src, std::int64_t mission,
                             std::shared_ptr<const data::Table> table, std::int64_t difficulty,
                             mapload::Party party) {
  Mission out;
  out.Number = mission;
  if (!campaignset::MapAddress(mission, &out.Address)) {
    return errs::fail(gofmt::sprintf("mission %d: not a campaign mission number", mission));
  }
  if (src == nullptr) return errs::fail(gofmt::sprintf("read %s: no archive", out.Address));
  auto bytes = src->ReadFile(out.Address);
  if (!bytes) return errs::fail(gofmt::errorf("read %s: %w", out.Address, bytes.error()));
  const MapDialect& dialect = kDialects[tableFiles(table.get()).scriptDialect == 0 ? 0 : 1];
  auto map = dialect.open(*bytes);
  if (!map) return errs::fail(gofmt::errorf("%s: %w", out.Address, map.error()));
  out.Map = std::make_shared<const zmp::Map>(std::move(*map));

  mapload::CompiledScript compiled =
      dialect.compile(out.Map.get(), scriptRefs(*out.Map, table, party, mission));
  out.Raises = compiled.report.Raises;
  out.RaiseErr = compiled.error;
  VM_TRY(mapload::StartedWorld started,
         mapload::startMissionScripted(out.Map.get(), std::move(table), difficulty, party, mission,
                                       compiled.program, nullptr));
  out.World = std::move(started.World);
  out.Start = std::move(started.Start);
  out.Party = std::move(party);
  return out;
}

}  // namespace vellmark::game

namespace vellmark::game {

std::optional<PlayWorld> NewPlayWorld(const Mission* m) {
  if (m == nullptr) return std::nullopt;
  PlayWorld pw;
  pw.World = m->World;
  pw.Script = mapload::ScriptUnits(m->Map.get(), m->Party)
                  .value_or(std::map<std::uint16_t, sim::EntityID>{});
  pw.Party = m->Start.IDs;
  pw.documents.Code = sim::kQuestDocuments;
  for (std::size_t i = 0; i < m->Party.size(); ++i) {
    if (!m->Party[i].StartingHero) continue;
    if (i < m->Start.IDs.size()) {
      pw.documents.Holder = m->Start.IDs[i];
      pw.documents.Held = true;
    }
    break;
  }
  return pw;
}

Result<StartedMission> StartScenarioMission(
    const std::shared_ptr<const installinfo::Archives>& archives, const HeadlessScenario& sc) {
  if (!archives) return errs::fail("mission stage: no archives");
  if (sc.StageName() != "mission") {
    return errs::fail(gofmt::sprintf("mission stage: scenario is on stage %q", sc.StageName()));
  }
  VM_TRY(const int difficulty, headlessDifficulty(sc.Difficulty));
  VM_TRY(const Definitions defs, LoadDefinitionsOf(&archives->Containers, archives->Base.Profile));
  VM_TRY(mapload::Party party, MissionPartyAs(sc.Mage, defs.StartWeapon, defs.Table.get()));
  VM_TRY(Mission mission,
         StartMission(&archives->Containers, sc.Mission, defs.Table, difficulty, std::move(party)));

  StartedMission out;
  out.World = std::move(*NewPlayWorld(&mission));
  VM_TRY(const NPCFaces faces, tableFiles(defs.Table.get()).npcFaceList(defs.Table.get(), false));
  out.World.watchAnnouncements(
      &mission, std::shared_ptr<const vfs::EntrySource>(archives, &archives->Containers), &faces,
      defs.Table.get());
  out.Mission = {.Number = mission.Number,
                 .Address = mission.Address,
                 .RaiseErr = std::move(mission.RaiseErr)};
  return out;
}

}  // namespace vellmark::game
