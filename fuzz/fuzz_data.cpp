// The typed tables read from registries (class registries, projectiles, characters and the
// terrain map registry) on arbitrary registry bytes, with what is derived from their records;
// and the typed tables of data.bin rows (humans, units, spells, weapons, shields, armour and
// shop pools) on rows whose names, cells, factors and raw bytes the input chooses.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/classes.h"
#include "data/defsearch.h"
#include "data/equipment.h"
#include "data/herobase.h"
#include "data/heroes.h"
#include "data/humans.h"
#include "data/humanstate.h"
#include "data/npccatalogue.h"
#include "data/projectiles.h"
#include "data/shopclasses.h"
#include "data/spells.h"
#include "data/terrainmap.h"
#include "data/units.h"
#include "data/wearrule.h"
#include "formats/reg/reg.h"

using namespace vellmark;

namespace {

void registryTables(std::span<const std::uint8_t> in) {
  (void)data::OriginalMapRegistry(in);
  auto reg = reg::Parse(in);
  if (!reg) return;
  if (auto units = data::LoadUnitClasses(*reg)) {
    for (const data::UnitClass* u : units->All()) {
      (void)u->Anim();
      (void)u->PalettePath(u->TierCount());
      (void)u->OverlayPath();
    }
  }
  if (auto objects = data::LoadObjectClasses(*reg)) {
    for (const data::ObjectClass* o : objects->All()) (void)o->Timeline();
  }
  if (auto structures = data::LoadStructureClasses(*reg)) {
    for (const data::StructureClass* s : structures->All()) (void)s->Timeline();
  }
  if (auto projectiles = data::LoadProjectiles(&*reg)) {
    for (std::int32_t id : projectiles->IDs()) (void)projectiles->ByID(id)->SpritePath();
  }
  const data::NPCCatalog catalogue = data::LoadNPCCatalog(&*reg);
  const data::NPCDefs& defs = catalogue.Placement();
  const data::HeroTraits me{};
  for (const data::NPCEntry& e : catalogue.Records()) {
    (void)defs.CampaignServerID(e.ID, 2147483647, true, false);
    (void)defs.HeroOrdinalMatches(static_cast<std::int64_t>(e.ID) - 21, me, me);
    (void)catalogue.Portraits().at(e.ID).SynthesisedFigure("fmage", true);
  }
}

// A definition, scale and mask table in memory, for rows data.bin could hold.
class FuzzTable final : public data::MaskTable, public data::ScaleTable {
 public:
  struct Row {
    std::string name;
    std::vector<std::int32_t> params;
    std::vector<double> doubles;
    std::vector<std::uint8_t> raw;
    std::vector<std::string> strings;
  };
  std::vector<Row> rows;

  int Len() const override { return static_cast<int>(rows.size()); }
  std::string EntryName(int i) const override { return at(i).name; }
  std::vector<std::int32_t> EntryParams(int i) const override { return at(i).params; }
  std::vector<std::string> EntryStrings(int i) const override { return at(i).strings; }
  std::vector<double> EntryDoubles(int i) const override { return at(i).doubles; }
  std::vector<std::uint8_t> EntryRaw(int i) const override { return at(i).raw; }

 private:
  const Row& at(int i) const {
    static const Row empty;
    return i >= 0 && i < Len() ? rows[static_cast<std::size_t>(i)] : empty;
  }
};

// A few words, so that names the tables hold are also the names looked up.
const char* const kWords[] = {"",     "Long", "Iron", "Wood", "Leather", "Sword",   "Shield",
                              "Soft", "Bow",  "Mail", "Fire", "Health",  "Duration"};

std::string words(FuzzedDataProvider& p) {
  std::string out;
  const int n = p.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += kWords[p.ConsumeIntegralInRange<std::size_t>(0, std::size(kWords) - 1)];
  }
  if (p.ConsumeBool()) out += p.ConsumeRandomLengthString(24);
  return out;
}

std::int32_t cell(FuzzedDataProvider& p) {
  switch (p.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return p.ConsumeIntegralInRange(-1, 40);
    case 1:
      return p.ConsumeIntegralInRange(-1000, 100000);
    default:
      return p.ConsumeIntegral<std::int32_t>();
  }
}

FuzzTable table(FuzzedDataProvider& p, int max_rows) {
  FuzzTable t;
  const int n = p.ConsumeIntegralInRange(0, max_rows);
  for (int r = 0; r < n; ++r) {
    FuzzTable::Row row;
    row.name = words(p);
    row.params.resize(p.ConsumeIntegralInRange<std::size_t>(0, 60));
    for (std::int32_t& c : row.params) c = cell(p);
    row.doubles.resize(p.ConsumeIntegralInRange<std::size_t>(0, 9));
    for (double& d : row.doubles) {
      d = p.ConsumeBool() ? p.ConsumeFloatingPointInRange(-4.0, 4.0)
                          : p.ConsumeFloatingPoint<double>();
    }
    row.raw = p.ConsumeBytes<std::uint8_t>(p.ConsumeIntegralInRange(0, 14));
    if (p.ConsumeBool()) row.strings.push_back(words(p) + "=" + words(p) + ":" + words(p));
    t.rows.push_back(std::move(row));
  }
  return t;
}

void definitionTables(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider p(data, size);
  const FuzzTable shapes = table(p, 9);
  const FuzzTable materials = table(p, 17);
  const FuzzTable weapons = table(p, 34);
  const FuzzTable shields = table(p, 34);
  const FuzzTable armors = table(p, 34);
  const FuzzTable humans = table(p, 8);
  const FuzzTable units = table(p, 8);
  const FuzzTable spells = table(p, 8);

  (void)data::LoadSpells(&spells);
  for (int r = 0; r < units.Len(); ++r) {
    if (auto u = data::NewUnitDef(units.EntryName(r), units.EntryParams(r))) {
      (void)u->ByteStoredDamage();
      (void)data::FindUnit(&units, u->TypeID, u->Face);
    }
  }

  const rules::Rules rules =
      p.ConsumeBool() ? rules::Default().WithClassStatCaps() : rules::Rules{};
  for (int r = 0; r < humans.Len(); ++r) {
    auto def = data::NewHumanDef(humans.EntryName(r), humans.EntryParams(r));
    if (!def) continue;
    data::Loadout l;
    l.Rules = rules;
    l.Mod.Stats.Body = cell(p);
    l.Mod.Sight = cell(p);
    l.Mod.SkillBonus[0] = cell(p);
    if (auto w = data::WeaponFromCode(data::ItemCode{p.ConsumeIntegral<std::uint16_t>()}, &shapes,
                                      &materials, &weapons)) {
      l.Weapon = *w;
    }
    const data::Profile profile{.Fighter = def->ManaMax == 0, .ManaColumn = def->ManaMax != 0};
    (void)data::DerivedWithLoadout(*def, profile, l);
    data::Hero h{def->Stats, def->Skill};
    h.AuthoredSight = cell(p);
    (void)h.Recompute(profile, l).ClampPools(def->Health, def->Mana);
    (void)data::RepairSkillLevel(def->Skill[1], cell(p));

    data::HumanState s;
    s.Stats.Body = static_cast<std::uint16_t>(def->Stats.Body);
    s.Stats.Reaction = static_cast<std::uint16_t>(def->Stats.Reaction);
    s.Stats.Mind = static_cast<std::uint16_t>(def->Stats.Mind);
    s.Stats.Spirit = static_cast<std::uint16_t>(def->Stats.Spirit);
    s.ManaMax = static_cast<std::uint16_t>(def->ManaMax);
    s.Capacity = p.ConsumeIntegral<std::uint16_t>();
    s.InventoryWeight = cell(p);
    s.Weight = p.ConsumeIntegral<std::uint16_t>();
    s.Experience = p.ConsumeIntegral<std::uint32_t>();
    s.HasOwner = p.ConsumeBool();
    s.ManaReservePercent = p.ConsumeIntegral<std::uint32_t>();
    s.Attack.Active = p.ConsumeIntegralInRange<std::uint8_t>(0, 7);
    for (std::uint16_t& k : s.Base.Skill) k = p.ConsumeIntegral<std::uint16_t>();
    for (std::uint16_t& k : s.Modifier.Attack.Skill) k = p.ConsumeIntegral<std::uint16_t>();
    s.Modifier.StatCap[0] = p.ConsumeIntegral<std::int8_t>();
    const data::HumanState ruled = s.WithRules(rules);
    (void)ruled.Derive();
    (void)ruled.Train(p.ConsumeIntegralInRange(0, 6));
    (void)ruled.TrainingPrice(p.ConsumeIntegralInRange(0, 6));
    (void)ruled.RefreshInventoryLoad();
    (void)ruled.FighterProjectionError();
    (void)ruled.Derived(l.Weapon ? &*l.Weapon : nullptr, def->RotationSpeed);
  }
  (void)data::ChargenBase(&humans, p.ConsumeBool(), p.ConsumeBool());
  (void)data::FindHumanByServerID(&humans, cell(p));
  (void)data::HumanSpeakerFaces(&humans, cell(p), {{cell(p), cell(p)}}, nullptr);

  for (int r = 0; r < weapons.Len(); ++r) {
    (void)data::ResolveWeapon(weapons.EntryName(r), &shapes, &materials, &weapons);
    (void)data::WeaponRange(words(p), &shapes, &materials, &weapons);
  }
  for (int r = 0; r < shields.Len(); ++r) {
    (void)data::ResolveShield(words(p) + " " + shields.EntryName(r), &shapes, &materials, &shields);
  }
  for (int r = 0; r < armors.Len(); ++r) {
    (void)data::ResolveArmor(words(p) + " " + armors.EntryName(r), &shapes, &materials, &armors);
  }
  data::Equipment worn;
  for (int slot = 1; slot <= data::kEquipmentSlots; ++slot) {
    const data::ItemCode code{p.ConsumeIntegral<std::uint16_t>()};
    worn.SetCode(slot, code);
    (void)data::ItemCodeWeight(code, &shapes, &materials, &armors, &shields, &weapons);
    (void)data::AllowsItem(code, p.ConsumeBool(), &weapons, &shields, &armors);
    (void)data::AttackTypeFromCode(code, &weapons);
  }
  (void)data::FoldWear(&shapes, &materials, &shields, &armors, worn);

  const std::int64_t budget = p.ConsumeIntegral<std::int32_t>();
  (void)data::ShopPool(&weapons, data::WeaponShopClass, &shapes, &materials, budget);
  (void)data::ShopPool(&armors, data::ArmorShopClass, &shapes, &materials, budget);
  (void)data::NewModRowParams(&shapes, &materials, cell(p), cell(p), cell(p), cell(p), cell(p),
                              cell(p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  registryTables(std::span<const std::uint8_t>(data, size));
  definitionTables(data, size);
  return 0;
}
