#include "mapload/rostertemplate.h"

#include "data/table.h"
#include "gofmt/gofmt.h"
#include "mapload/definitions.h"
#include "mapload/placed.h"
#include "mapload/unitrows.h"

namespace vellmark::mapload {

namespace {

std::int32_t authored(std::uint8_t tail, std::int32_t row) {
  return tail != 0 ? tail : row;
}

bool mountedType(std::int32_t type) {
  return type == 19 || type == 21;
}

}  // namespace

std::optional<PartyMember> rosterTemplate(const data::Table* table, std::uint32_t index,
                                          std::optional<int> row, const zmp::Unit& unit) {
  Resolution r;
  if (row) {
    if (table == nullptr || table->Humans == nullptr || *row < 1 || *row >= table->Humans->Len()) {
      return std::nullopt;
    }
    r = {kServerIDArm, *row, 0};
  } else {
    r = Resolve(table, unit);
  }
  const auto human = definitionForHuman(table, &r, unit);
  if (!human || !*human) return std::nullopt;
  const HumanRowDefinition& h = **human;
  const data::HumanDef& def = h.Def;
  const Figure figure = placedFigure(r.Arm, r.Index, r.NPC, table, unit, def);
  const zmp::UnitTail& tail = unit.Tail;

  PartyMember m;
  m.PlayerCharacter = true;
  m.ID = gofmt::sprintf("join:%d", index);
  m.Name = table->Humans->EntryName(r.Index);
  m.Class = def.TypeID;
  m.Mage = mageFolder(figure.Folder);
  m.Profile = {.Fighter = def.ManaMax == 0,
               .HealthColumn = def.HealthMax != 0,
               .ManaColumn = def.ManaMax != 0,
               .Rider = mountedType(def.TypeID),
               .Female = false};
  m.FigureDir = figure.Folder;
  m.FigureFace = figure.Face;
  m.Hero.Stats = {.Body = authored(tail.Body, def.Stats.Body),
                  .Reaction = authored(tail.Reaction, def.Stats.Reaction),
                  .Mind = authored(tail.Mind, def.Stats.Mind),
                  .Spirit = authored(tail.Spirit, def.Stats.Spirit)};
  m.Hero.Skill = def.Skill;
  m.Hero.AuthoredSpeed = tail.Speed;
  m.Hero.AuthoredSight = tail.Sight;
  m.Hero.AuthoredHealthMax = tail.HealthMax;
  m.Hero.AuthoredManaMax = tail.ManaMax;
  m.KnownSpells = static_cast<std::uint32_t>(def.Extra25);
  for (std::size_t i = 0; i < h.Worn.size(); ++i) m.Worn[i] = h.Worn[i].Code;
  m.WornItems = h.Worn;
  for (const ItemInstance& item : h.Carried) m.Carried.push_back(item.Code);
  m.CarriedItems = h.Carried;
  m.Weapon = h.Weapon;
  m.SuppressCorpseLoot = m.Name.find("NPC") != std::string::npos;
  m.MainSkill = RowActorKind(true, r.Index, table).MainSkill;
  if (r.Arm == kNPCArm) m.CompanionNPC = unit.ClassSubID;
  return m;
}

}  // namespace vellmark::mapload
