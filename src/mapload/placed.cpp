#include "mapload/placed.h"

#include <charconv>

#include "data/table.h"
#include "mapload/herotable.h"
#include "mapload/unitblocks.h"

namespace vellmark::mapload {

namespace {

constexpr std::int32_t kFirstFigureType = 26;
constexpr std::int32_t kClientHeroBase = 33;
constexpr int kGenderParam = 18;
constexpr std::int64_t kFirstComposedName = 21;

bool mageType(std::int32_t type) {
  return type == 23 || type == 24;
}

// The ready-made hero class of a definition: 33 male fighter to 36 female mage.
std::int32_t clientHeroClass(const data::HumanDef& def, bool mage) {
  return kClientHeroBase + (def.Sex == 1 ? 1 : 0) + (mage ? 2 : 0);
}

bool figureNPC(const data::Table* table, std::int32_t npc) {
  return table != nullptr && table->NPC->Hero(npc);
}

struct RowDef {
  std::string Name;
  data::HumanDef Def;
};

// The Humans row's definition, when the row is there and decodes.
std::optional<RowDef> humanRow(const data::Table* table, int row) {
  if (table == nullptr) return std::nullopt;
  const auto params = rowParams(table->Humans, row);
  if (!params) return std::nullopt;
  std::string name = table->Humans->EntryName(row);
  auto def = data::NewHumanDef(name, *params);
  if (!def) return std::nullopt;
  return RowDef{std::move(name), std::move(*def)};
}

// The face byte a Humans row gives a person: its gender in bit 7, never face 0.
std::uint8_t rowFaceByte(const data::Table* table, int row, std::int32_t face) {
  std::int32_t gender = 1;
  const auto params = rowParams(table != nullptr ? table->Humans : nullptr, row);
  if (params && params->size() > static_cast<std::size_t>(kGenderParam) &&
      (*params)[kGenderParam] != -1) {
    gender = (*params)[kGenderParam];
  }
  const std::uint32_t word =
      (static_cast<std::uint32_t>(gender) << 7) | static_cast<std::uint32_t>(face);
  auto byte = static_cast<std::uint8_t>(word);
  if ((byte & 0x7F) == 0) byte |= 1;
  return byte;
}

bool femaleFolder(const std::string& dir) {
  return dir == "ffighter" || dir == "fmage";
}

}  // namespace

bool femaleFolder(std::string_view folder) {
  return folder == "ffighter" || folder == "fmage";
}
bool mageFolder(std::string_view folder) {
  return folder == "mmage" || folder == "fmage";
}

std::string figureFolder(std::int32_t type, bool female) {
  if (mageType(type)) return female ? "fmage" : "mmage";
  return female ? "ffighter" : "mfighter";
}

Figure placedFigure(Arm arm, int row, std::int32_t npc, const data::Table* table,
                    const zmp::Unit& unit, const data::HumanDef& def) {
  if ((arm == kNPCArm && figureNPC(table, npc)) || def.TypeID >= kFirstFigureType) {
    return {figureFolder(def.TypeID, def.Sex == 1), def.Face, true};
  }
  const FaceByte carried = KeysOf(table).placedFaceByte(unit, arm);
  const std::uint8_t byte = carried.Ok ? carried.Byte : rowFaceByte(table, row, def.Face);
  return {figureFolder(def.TypeID, (byte & 0x80) != 0), byte & 0x7F, true};
}

Figure PlacedFigure(const data::Table* table, const zmp::Unit& unit) {
  const Resolution r = Resolve(table, unit);
  if (r.Arm == kUnitsArm || !r.Found()) return {};
  const auto row = humanRow(table, r.Index);
  if (!row) return {};
  return placedFigure(r.Arm, r.Index, r.NPC, table, unit, row->Def);
}

ClientHero PlacedClientHero(const data::Table* table, const zmp::Unit& unit) {
  const Resolution r = Resolve(table, unit);
  if (r.Arm == kUnitsArm || !r.Found() || !KeysOf(table).clientHero(unit, r)) return {};
  const auto row = humanRow(table, r.Index);
  if (!row) return {};
  return {clientHeroClass(row->Def, row->Def.ManaMax != 0), true};
}

std::uint8_t placedHeroFace(std::string_view row_name, std::int32_t face) {
  const std::size_t dot = row_name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view digits = row_name.substr(dot + 1);
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    const bool number = !digits.empty() && digits.front() != '-' && ec == std::errc{} &&
                        end == digits.data() + digits.size();
    if (number && n > 0) face = n;
  }
  return face < 0 ? 0 : static_cast<std::uint8_t>(face & 63);
}

std::string placedHeroName(const data::Table* table, std::span<const PartyMember> party,
                           const zmp::Unit& unit) {
  if (table == nullptr) return "";
  const std::int32_t npc = unit.ClassSubID;
  std::int64_t position = npc;
  if (table->composedNPC->contains(npc)) {
    const herokind::Kind kind = StartingHeroKind(party, std::nullopt, {});
    const auto like = table->NPC->ComposedArchetype(npc, kind.Mage(), kind.Female());
    position = kFirstComposedName;
    if (like && like->female) position += 1;
    if (like && like->mage) position += 2;
  }
  const std::vector<std::string>& names = *table->NPCNames;
  if (position < 1 || position > static_cast<std::int64_t>(names.size())) return "";
  return names[static_cast<std::size_t>(position - 1)];
}

PlacedTraits placedHeroTraits(const data::Table* table, std::span<const PartyMember> party,
                              const zmp::Unit& unit) {
  const Resolution r = Resolve(table, unit);
  if (r.Arm != kNPCArm || !r.Found()) return {};
  if (placedHeroName(table, party, unit).empty()) return {};
  const auto row = humanRow(table, r.Index);
  if (!row) return {};
  const data::HumanDef& def = row->Def;
  std::int32_t cls = def.TypeID;
  if (figureNPC(table, unit.ClassSubID)) cls = clientHeroClass(def, def.ManaMax > 0);
  if (cls == 0) return {};
  return {{.Female = cls == 34 || cls == 36,
           .Mage = def.ManaMax > 0,
           .Face = placedHeroFace(row->Name, def.Face)},
          true};
}

std::vector<PlacedHero> PlacedHeroes(const zmp::Map* map,
                                     const std::shared_ptr<const data::Table>& table,
                                     std::span<const PartyMember> party, std::int64_t mission) {
  if (map == nullptr || table == nullptr || table->NPC->Len() == 0 || table->Humans == nullptr) {
    return {};
  }
  const std::shared_ptr<const data::Table> t = tableForPartyNPCs(table, party, mission);
  const std::uint64_t owners = map->Groups.empty() ? 1 : map->Groups.size();
  std::vector<PlacedHero> first;
  std::vector<PlacedHero> others;
  for (std::size_t i = 0; i < map->Units.size(); ++i) {
    const zmp::Unit& u = map->Units[i];
    if (u.Owner == 0 || u.Owner > owners) continue;
    const PlacedTraits traits = placedHeroTraits(t.get(), party, u);
    if (!traits.Ok) continue;
    (u.Owner == 1 ? first : others)
        .push_back({static_cast<std::int64_t>(i), u.UnitID, traits.Traits});
  }
  first.insert(first.end(), others.begin(), others.end());
  return first;
}

herokind::Kind StartingHeroKind(std::span<const PartyMember> party,
                                const std::optional<HeroSlots>& slots,
                                std::span<const std::int32_t> bank) {
  bool female = false;
  bool mage = false;
  if (slots) {
    auto set = [&](std::int64_t slot) {
      return slot >= 0 && slot < static_cast<std::int64_t>(bank.size()) &&
             bank[static_cast<std::size_t>(slot)] != 0;
    };
    mage = set(slots->Mage);
    female = set(slots->Female);
  } else if (!party.empty()) {
    const PartyMember* hero = &party.front();
    for (const PartyMember& m : party) {
      if (m.StartingHero) {
        hero = &m;
        break;
      }
    }
    female = femaleFolder(hero->FigureDir);
    mage = hero->Mage;
  }
  return herokind::Kind{static_cast<std::uint8_t>((female ? 1 : 0) | (mage ? 2 : 0))};
}

std::shared_ptr<const data::Table> tableForPartyNPCs(std::shared_ptr<const data::Table> table,
                                                     std::span<const PartyMember> party,
                                                     std::int64_t mission) {
  if (party.empty()) return table;
  return tableForHero(std::move(table), StartingHeroKind(party, std::nullopt, {}).value, mission);
}

sim::ActorDefinition withTailWords(Arm arm, sim::ActorDefinition def, const zmp::Unit& unit) {
  const zmp::UnitTail& tail = unit.Tail;
  if (unit.HasCurrentHP) def.HP = unit.CurrentHP;
  if (tail.HasMana) def.Mana = tail.Mana;
  if (tail.HealthMax != 0) {
    def.MaxHP = tail.HealthMax;
    if (!unit.HasCurrentHP) def.HP = tail.HealthMax;
    if (def.HP > def.MaxHP) def.HP = def.MaxHP;
  }
  if (tail.ManaMax != 0) {
    def.MaxMana = tail.ManaMax;
    if (!tail.HasMana) def.Mana = tail.ManaMax;
    if (def.Mana > def.MaxMana) def.Mana = def.MaxMana;
  }
  if (tail.NoLoot) {
    def.SuppressCorpseLoot = true;
    def.GoldChance = 0;
    def.TreasureMin = 0;
    def.TreasureMax = 0;
    def.DeathItem = {};
  }
  if (arm == kNPCArm) return def;
  if (tail.Defence != 0) def.Combat.Defence = tail.Defence;
  if (tail.Absorption != 0) def.Combat.Absorption = tail.Absorption;
  bool school_skill = false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (tail.Skill[i] == 0) continue;
    def.Skill[i + 1] = tail.Skill[i];
    school_skill = true;
  }
  // The fifth authored skill counts only beside one of the first four.
  if (school_skill && tail.Skill[4] != 0) def.Skill[5] = tail.Skill[4];
  for (std::size_t i = 0; i < tail.Protection.size(); ++i) {
    if (tail.Protection[i] != 0) def.Protection[i] = tail.Protection[i];
  }
  return def;
}

Result<std::uint8_t> UnitDomain(const data::Table* table, const zmp::Unit& unit) {
  if (table == nullptr) return std::uint8_t{0};
  auto block = blockFor(table, 2, std::nullopt, unit);
  if (!block) return std::unexpected(block.error());
  return block->Domain;
}

}  // namespace vellmark::mapload
