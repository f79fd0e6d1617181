#include "mapload/structureuse.h"

#include "data/table.h"
#include "mapload/iteminstance.h"
#include "sim/cellentry.h"
#include "sim/savedstructures.h"
#include "sim/world.h"

namespace vellmark::mapload {

namespace {

constexpr std::uint16_t kHealingStructure = 15, kManaStructure = 16;
constexpr std::uint8_t kHealthEffect = 6, kManaEffect = 9;
constexpr std::uint16_t kMagicItemType = 14;
// Operations from here up are build-time actions, which the run-time action list leaves out.
constexpr std::uint32_t kFirstBuildTimeOp = 65538;

bool pointerKind(std::uint32_t kind) {
  const std::uint32_t k = kind & 255;
  return k >= 70 && k <= 75;
}

}  // namespace

void StructureUseMetadata(sim::Structure& s, std::uint16_t kind, const data::Table* table) {
  s.Kind = kind;
  if (kind != kHealingStructure && kind != kManaStructure) return;
  if (table == nullptr || table->MagicItems == nullptr) return;
  const std::string_view potion =
      kind == kHealingStructure ? "Potion Big Healing" : "Potion Big Mana";
  const data::DataBinTable* magic = table->MagicItems;
  const int last = std::min(255, magic->Len() - 1);
  for (int row = 1; row <= last; ++row) {
    if (magic->EntryName(row) != potion) continue;
    const auto code = static_cast<std::uint16_t>(kMagicItemType << 8 | row);
    const ItemInstance item = ItemInstanceFromCode(code, table);
    if (item.Effects.size() != 1) return;
    const ItemEffect& e = item.Effects[0];
    const std::uint8_t want = kind == kHealingStructure ? kHealthEffect : kManaEffect;
    const auto amount = static_cast<std::int32_t>(e.Operand);
    if (e.Kind == want && (e.Mode == 0 || e.Mode == 8) && amount >= 0) s.UseAmount = amount;
    return;
  }
}

std::optional<std::vector<std::uint32_t>> pointerSlots(
    std::span<const zmp::Object> objects, std::span<const zmp::StructureAction> actions,
    std::span<const zmp::ScriptNode> action_nodes) {
  std::optional<std::vector<std::uint32_t>> slots;
  for (const zmp::StructureAction& a : actions) {
    if (a.Gate == 0 || a.Position >= action_nodes.size()) continue;
    std::uint32_t slot = 0;
    for (std::size_t i = 0; i < a.Position; ++i) {
      if (action_nodes[i].Opcode < kFirstBuildTimeOp) ++slot;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].Field12 != a.ID || !pointerKind(objects[i].Kind)) continue;
      if (!slots) slots.emplace(objects.size(), 0);
      (*slots)[i] = slot;
    }
  }
  return slots;
}

std::optional<std::vector<std::uint32_t>> PointerSlots(const zmp::Map* map) {
  if (map == nullptr) return std::nullopt;
  const auto actions = map->StructureActions();
  if (!actions) return std::nullopt;
  auto script = map->Script();
  if (!script) return std::nullopt;
  return pointerSlots(map->Objects, *actions, script->Actions);
}

std::map<std::uint32_t, sim::Structure> standingStructuresByObject(const sim::World& w) {
  const sim::SavedStructureSet saved = sim::SavedStructures(w);
  std::map<std::uint32_t, std::uint32_t> object_of;
  for (const sim::SavedStructure& s : saved.saved) {
    if (s.HasAuthored) object_of[s.ID] = s.AuthoredIndex;
  }
  std::map<std::uint32_t, sim::Structure> out;
  for (const sim::Structure& s : w.Structures()) {
    std::uint32_t object = s.ID;
    if (saved.present) {
      const auto it = object_of.find(s.ID);
      if (it == object_of.end()) continue;
      object = it->second;
      // A structure the save records as destroyed no longer casts.
      if (s.MaxHealth != 0 && static_cast<std::int16_t>(s.Field42) <= 0) continue;
    }
    out[object] = s;
  }
  return out;
}

std::vector<sim::BuildingCaster> BuildingCasters(const zmp::Map* map, const sim::World* w) {
  std::vector<sim::BuildingCaster> out;
  if (map == nullptr || w == nullptr) return out;
  std::map<std::uint32_t, std::size_t> object_by_key;
  for (std::size_t i = 0; i < map->Objects.size(); ++i) object_by_key[map->Objects[i].Field12] = i;
  const auto standing = standingStructuresByObject(*w);
  for (const zmp::BuildingCasterRecord& r : map->BuildingCasters()) {
    const auto object = object_by_key.find(r.Key);
    if (object == object_by_key.end()) continue;
    const auto s = standing.find(static_cast<std::uint32_t>(object->second));
    if (s == standing.end()) continue;
    out.push_back(
        {.X = r.X,
         .Y = r.Y,
         .Spell = r.Spell,
         .Power = r.Power,
         .Reach = r.Reach,
         .Owner = map->Objects[object->second].Field0E & 0xFFFF,
         .Cell = static_cast<std::uint16_t>(static_cast<std::uint32_t>(s->second.Row) * 256 +
                                            static_cast<std::uint32_t>(s->second.Col))});
  }
  return out;
}

Status bindCellTails(sim::World& w, const zmp::Map& map) {
  VM_TRY(const std::vector<zmp::CellBinding> bindings, map.CellBindings());
  std::vector<sim::CellTail> tails;
  tails.reserve(bindings.size());
  for (const zmp::CellBinding& b : bindings) {
    tails.push_back(
        {.X = b.X, .Y = b.Y, .Bytes = {b.Spell, b.Power, b.SourceX, b.SourceY, b.LastX, b.LastY}});
  }
  return sim::DeclareCellTails(w, tails);
}

}  // namespace vellmark::mapload
