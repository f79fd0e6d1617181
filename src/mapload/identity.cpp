#include "mapload/identity.h"

#include <array>

#include "data/npcs.h"
#include "data/table.h"
#include "data/units.h"
#include "gofmt/gofmt.h"
#include "mapload/herotable.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint32_t kUnsetDefID = 0xCDCDCDCD;
constexpr int kUnitClassParam = 29, kUnitSubClassParam = 30, kUnitServerParam = 55;
constexpr int kHumanTypeParam = 16, kHumanServerParam = 24;

bool paramIs(std::span<const std::int32_t> p, int index, std::int64_t want) {
  return p.size() > static_cast<std::size_t>(index) && p[static_cast<std::size_t>(index)] == want;
}

// Server numbers compare as the unsigned words the map stores.
bool serverParamIs(std::span<const std::int32_t> p, int index, std::uint32_t want) {
  return p.size() > static_cast<std::size_t>(index) &&
         static_cast<std::uint32_t>(p[static_cast<std::size_t>(index)]) == want;
}

int lastHumanWithServer(const data::Table& t, std::uint32_t server) {
  return data::descending(t.Humans, [&](std::span<const std::int32_t> p) {
    return serverParamIs(p, kHumanServerParam, server);
  });
}

Resolution resolveByClass(const zmp::Unit& u, const data::Table* table) {
  const data::Table empty;
  const data::Table& t = table != nullptr ? *table : empty;
  if (u.ClassID > 25) {
    const int cls = u.ClassID & 255;
    const int sub = u.ClassSubID & 255;
    return {kUnitsArm,
            data::ascending(t.Units,
                            [&](std::span<const std::int32_t> p) {
                              return paramIs(p, kUnitClassParam, cls) &&
                                     paramIs(p, kUnitSubClassParam, sub);
                            }),
            0};
  }
  if ((u.Flags & 1) != 0) {
    const std::int32_t npc = u.ClassSubID;
    int row = 0;
    if (auto it = t.composedNPC->find(npc); it != t.composedNPC->end()) {
      row = it->second;
    } else if (auto server = t.NPC->ServerID(npc)) {
      row = lastHumanWithServer(t, static_cast<std::uint32_t>(*server));
    }
    return {kNPCArm, row, npc};
  }
  if (u.DefID != 0 && u.DefID != kUnsetDefID) {
    return {kServerIDArm, lastHumanWithServer(t, u.DefID), 0};
  }
  const int type = u.ClassID & 255;
  return {kHumansArm,
          data::ascending(
              t.Humans,
              [&](std::span<const std::int32_t> p) { return paramIs(p, kHumanTypeParam, type); }),
          0};
}

Resolution resolveByServer(const zmp::Unit& u, const data::Table* table) {
  const data::Table empty;
  const data::Table& t = table != nullptr ? *table : empty;
  if ((u.Flags & 0x10) != 0) return {kServerIDArm, lastHumanWithServer(t, u.ServerID), 0};
  return {kUnitsArm,
          data::ascending(t.Units,
                          [&](std::span<const std::int32_t> p) {
                            return serverParamIs(p, kUnitServerParam, u.ServerID);
                          }),
          0};
}

std::optional<std::int32_t> param(const std::optional<std::vector<std::int32_t>>& p, int index) {
  if (!p || p->size() <= static_cast<std::size_t>(index)) return std::nullopt;
  return (*p)[static_cast<std::size_t>(index)];
}

zmp::Unit placeByServer(const zmp::Unit& u, const Identity& id, const data::Table* table) {
  zmp::Unit out = u;
  if (table == nullptr) return out;
  if (id.Kind == kUnitsKind) {
    const auto server = param(rowParams(table->Units, id.Row), kUnitServerParam);
    if (server && *server > 0) {
      out.ServerID = static_cast<std::uint32_t>(*server);
      out.Flags &= ~0x10u;
    }
  } else if (id.Kind == kHumansKind) {
    const auto server = param(rowParams(table->Humans, id.Row), kHumanServerParam);
    if (server && *server > 0) {
      out.ServerID = static_cast<std::uint32_t>(*server);
      out.Flags |= 0x10u;
    }
  }
  return out;
}

bool identifiesAs(const data::Table* table, const zmp::Unit& u, UnitKind kind, int row,
                  std::int32_t npc) {
  const Identified got = Identify(table, u);
  return got.Found && got.ID == Identity{kind, row, npc};
}

zmp::Unit placeByClass(const zmp::Unit& u, const Identity& id, const data::Table* table) {
  zmp::Unit out = u;
  if (table == nullptr) return out;
  if (id.Kind == kUnitsKind) {
    const auto p = rowParams(table->Units, id.Row);
    const auto cls = param(p, kUnitClassParam);
    const auto sub = param(p, kUnitSubClassParam);
    if (p && p->size() > 30 && *cls >= 26 && *cls <= 255 && *sub >= 0 && *sub <= 255) {
      out.ClassID = static_cast<std::int16_t>(*cls);
      out.ClassSubID = static_cast<std::uint16_t>(*sub);
    }
    return out;
  }
  if (id.Kind == kHumansKind) {
    const Identified now = Identify(table, u);
    if (!(now.Found && now.ID.Kind == kHumansKind)) out.ClassSubID = 0;
    const auto p = rowParams(table->Humans, id.Row);
    if (const auto type = param(p, kHumanTypeParam); type && *type >= 0 && *type <= 25) {
      out.ClassID = static_cast<std::int16_t>(*type);
    }
    out.Flags &= ~1u;
    out.DefID = 0;
    const auto server = param(p, kHumanServerParam);
    if (server && *server != 0 && static_cast<std::uint32_t>(*server) != kUnsetDefID) {
      zmp::Unit keyed = out;
      keyed.DefID = static_cast<std::uint32_t>(*server);
      if (identifiesAs(table, keyed, kHumansKind, id.Row, id.NPC)) return keyed;
    }
    return out;
  }
  if (id.Kind == kNPCKind) {
    zmp::Unit probe;
    probe.Flags = 1;
    probe.ClassSubID = static_cast<std::uint16_t>(id.NPC);
    if (!Identify(table, probe).Found || id.NPC < 0 || id.NPC > 0xFFFF) return out;
    const auto type = param(rowParams(table->Humans, id.Row), kHumanTypeParam);
    if (type && *type >= 0 && *type <= 25) out.ClassID = static_cast<std::int16_t>(*type);
    out.Flags |= 1u;
    out.ClassSubID = static_cast<std::uint16_t>(id.NPC);
  }
  return out;
}

bool clientHeroByServer(const zmp::Unit& u, const Resolution& r) {
  if (r.Arm != kServerIDArm || !r.Found()) return false;
  std::uint32_t n = u.ServerID;
  if (n > 10000) n = n / 10 % 1000;
  return n >= 21 && n <= 23;
}

FaceByte faceByClass(const zmp::Unit& u, Arm arm) {
  if (!(arm == kServerIDArm && u.ClassSubID != 0) && arm != kHumansArm) return {};
  std::uint8_t byte = u.ClassSubID & 0x7F;
  if ((u.Flags & 4) != 0) byte = static_cast<std::uint8_t>(u.ClassSubID | 0x80);
  return {byte, (byte & 0x7F) != 0};
}

zmp::Unit humanByDefID(std::uint32_t server) {
  zmp::Unit u;
  u.DefID = server;
  return u;
}

zmp::Unit humanByServer(std::uint32_t server) {
  zmp::Unit u;
  u.Flags = 0x10;
  u.ServerID = server;
  return u;
}

// The two games' unit keys, indexed by the keys' byte.
struct KeyOps {
  bool classFields;
  Resolution (*resolve)(const zmp::Unit&, const data::Table*);
  zmp::Unit (*place)(const zmp::Unit&, const Identity&, const data::Table*);
  bool (*rewardMark)(const zmp::Unit&);
  bool (*clientHero)(const zmp::Unit&, const Resolution&);
  zmp::Unit (*humanPlacement)(std::uint32_t);
  FaceByte (*faceByte)(const zmp::Unit&, Arm);
};

constexpr std::array<KeyOps, 2> kKeyOps = {{
    {true, resolveByClass, placeByClass, [](const zmp::Unit&) { return false; },
     [](const zmp::Unit&, const Resolution&) { return false; }, humanByDefID, faceByClass},
    {false, resolveByServer, placeByServer, [](const zmp::Unit& u) { return (u.DefID & 8) != 0; },
     clientHeroByServer, humanByServer, [](const zmp::Unit&, Arm) { return FaceByte{}; }},
}};

const KeyOps& ops(const UnitKeys& k) {
  return kKeyOps[k.creatureFaceField == 1 ? 1 : 0];
}

}  // namespace

std::string String(Arm arm) {
  switch (arm) {
    case kNPCArm:
      return "npc";
    case kServerIDArm:
      return "server-id";
    case kHumansArm:
      return "humans";
    case kUnitsArm:
      return "units";
    default:
      return gofmt::sprintf("arm(%d)", arm);
  }
}

bool UnitKeys::classPlacementFields() const {
  return ops(*this).classFields;
}
Resolution UnitKeys::resolve(const zmp::Unit& placement, const data::Table* table) const {
  return ops(*this).resolve(placement, table);
}
zmp::Unit UnitKeys::place(const zmp::Unit& placement, const Identity& id,
                          const data::Table* table) const {
  return ops(*this).place(placement, id, table);
}
bool UnitKeys::placedRewardMark(const zmp::Unit& placement) const {
  return ops(*this).rewardMark(placement);
}
bool UnitKeys::clientHero(const zmp::Unit& placement, const Resolution& r) const {
  return ops(*this).clientHero(placement, r);
}
zmp::Unit UnitKeys::humanPlacement(std::uint32_t server) const {
  return ops(*this).humanPlacement(server);
}

std::uint8_t UnitKeys::placedCreatureFace(const zmp::Unit& placement,
                                          const data::UnitDef& def) const {
  if (creatureFaceField == 1) return static_cast<std::uint8_t>(def.Face);
  return static_cast<std::uint8_t>(placement.ClassSubID);
}
FaceByte UnitKeys::placedFaceByte(const zmp::Unit& placement, mapload::Arm arm) const {
  return ops(*this).faceByte(placement, arm);
}

bool ClassPlacementFields(const data::Table* table) {
  return table != nullptr && KeysOf(table).classPlacementFields();
}

UnitKeys KeysOf(const data::Table* table) {
  if (table == nullptr || !table->UnitKeys) return classKeys;
  return UnitKeys{*table->UnitKeys};
}

Resolution Resolve(const data::Table* table, const zmp::Unit& placement) {
  return KeysOf(table).resolve(placement, table);
}

UnitKind KindOf(Arm arm) {
  if (arm == kNPCArm) return kNPCKind;
  if (arm == kUnitsArm) return kUnitsKind;
  return kHumansKind;
}

Identified Identify(const data::Table* table, const zmp::Unit& placement) {
  const Resolution r = Resolve(table, placement);
  return {{KindOf(r.Arm), r.Index, r.NPC}, r.Found()};
}

std::optional<std::vector<std::int32_t>> rowParams(const data::Collection* table, int row) {
  if (table == nullptr || row <= 0 || row >= table->Len()) return std::nullopt;
  return table->EntryParams(row);
}

std::vector<Identity> rowIdentities(UnitKind kind, const data::Collection* table) {
  std::vector<Identity> out;
  if (table == nullptr) return out;
  for (int row = 1; row < table->Len(); ++row) out.push_back({kind, row, 0});
  return out;
}

namespace {

zmp::Unit npcProbe(std::int32_t npc) {
  zmp::Unit u;
  u.Flags = 1;
  u.ClassSubID = static_cast<std::uint16_t>(npc);
  return u;
}

bool identifiesAt(const std::shared_ptr<const data::Table>& table, std::int64_t mission,
                  const zmp::Unit& u, const Identity& id) {
  const IdentifiedAt got = IdentifyAt(table, mission, u);
  return got.Found && got.ID == id;
}

std::vector<Identity> placeable(const std::shared_ptr<const data::Table>& table,
                                std::int64_t mission, const std::vector<Identity>& ids) {
  std::vector<Identity> out;
  for (const Identity& id : ids) {
    if (PlaceOn(id, table, mission, zmp::Unit{}).Ok) out.push_back(id);
  }
  return out;
}

std::vector<Identity> rows(const std::shared_ptr<const data::Table>& table, std::int64_t mission,
                           bool placeable_only) {
  if (table == nullptr) return {};
  std::vector<Identity> all = rowIdentities(kUnitsKind, table->Units);
  const std::vector<Identity> humans = rowIdentities(kHumansKind, table->Humans);
  all.insert(all.end(), humans.begin(), humans.end());
  if (placeable_only) return placeable(table, mission, all);
  std::erase_if(all, [&](const Identity& id) {
    const data::Collection* t = id.Kind == kUnitsKind ? table->Units : table->Humans;
    return t->EntryName(id.Row).empty();
  });
  return all;
}

std::vector<Identity> identities(const std::shared_ptr<const data::Table>& table,
                                 std::int64_t mission, bool placeable_only) {
  std::vector<Identity> out = rows(table, mission, placeable_only);
  if (KeysOf(table.get()).creatureFaceField != classKeys.creatureFaceField || table == nullptr) {
    return out;
  }
  std::vector<Identity> npcs;
  for (const data::NPCEntry& e : table->NPCCatalog->Entries) {
    if (e.ID < 0 || e.ID > 0xFFFF) continue;
    const IdentifiedAt got = IdentifyAt(table, mission, npcProbe(e.ID));
    if (got.Found && got.ID.Kind == kNPCKind) npcs.push_back(got.ID);
  }
  std::stable_sort(npcs.begin(), npcs.end(),
                   [](const Identity& a, const Identity& b) { return a.NPC < b.NPC; });
  out.insert(out.end(), npcs.begin(), npcs.end());
  return out;
}

}  // namespace

IdentifiedAt IdentifyAt(const std::shared_ptr<const data::Table>& table, std::int64_t mission,
                        const zmp::Unit& placement) {
  const Identified first = Identify(table.get(), placement);
  IdentifiedAt out{first.ID, {}, first.Found};
  if (first.Found || first.ID.Kind != kNPCKind) return out;
  for (std::uint8_t hero = 0; hero < 4; ++hero) {
    const auto hero_table = tableForHero(table, hero, mission);
    const Identified got = Identify(hero_table.get(), placement);
    if (got.Found) out.Heroes.push_back({hero, got.ID.Row});
  }
  out.Found = !out.Heroes.empty();
  return out;
}

Placed PlaceOn(const Identity& id, const std::shared_ptr<const data::Table>& table,
               std::int64_t mission, const zmp::Unit& placement) {
  std::shared_ptr<const data::Table> target = table;
  int row = id.Row;
  if (id.Kind == kNPCKind && id.Row == 0 && id.NPC >= 0 && id.NPC <= 0xFFFF) {
    const IdentifiedAt probe = IdentifyAt(table, mission, npcProbe(id.NPC));
    row = 0;
    if (probe.Found && !probe.Heroes.empty()) {
      target = tableForHero(table, probe.Heroes[0].Hero, mission);
      row = probe.Heroes[0].Row;
    }
  }
  if (identifiesAt(table, mission, placement, id)) return {target, placement, true};
  const zmp::Unit rewritten =
      KeysOf(table.get()).place(placement, {id.Kind, row, id.NPC}, target.get());
  return {target, rewritten, identifiesAt(table, mission, rewritten, id)};
}

std::vector<Identity> Identities(const std::shared_ptr<const data::Table>& table,
                                 std::int64_t mission) {
  return identities(table, mission, true);
}

std::vector<Identity> CatalogIdentities(const std::shared_ptr<const data::Table>& table,
                                        std::int64_t mission) {
  return identities(table, mission, false);
}

}  // namespace vellmark::mapload
