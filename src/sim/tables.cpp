#include "sim/tables.h"

#include <algorithm>

#include "sim/scripts.h"

namespace vellmark::sim {
namespace {

constexpr std::array<AreaArmRow, 10> kAreaArmRows{{
    {.arm = 2},
    {.arm = 3, .layerSlot = 0},
    {.arm = 4},
    {.arm = 7, .layerSlot = 1},
    {.arm = 8, .layerSlot = 2},
    {.arm = 9},
    {.arm = 12, .layerSlot = 4, .sparing = true},
    {.arm = 17, .layerSlot = 5, .blow = true},
    {.arm = 19, .layerSlot = 3, .blocking = true, .sparing = true},
    {.arm = 21},
}};

constexpr RaiseProfile kControlSpiritRaise{.arm = 25};

// The arms of automatic casting, by level, in the order of their places.
struct AutoPlace {
  std::uint16_t arm;
  std::uint8_t level;
  std::uint8_t order;
};
constexpr AutoPlace kAutoPlaces[] = {
    {6, 1, 1},  {18, 1, 2}, {23, 2, 1}, {24, 2, 2}, {16, 3, 1},
    {22, 3, 2}, {5, 3, 3},  {10, 3, 4}, {15, 3, 5},
};

std::vector<SpellArm> spellArmTable() {
  std::vector<SpellArm> arms;
  for (std::uint16_t id = 1; id <= 28; ++id) arms.push_back(SpellArm{.arm = id});
  arms.push_back(SpellArm{.arm = 65534});
  auto row = [&](std::uint16_t id) -> SpellArm& {
    return *std::find_if(arms.begin(), arms.end(), [&](const SpellArm& a) { return a.arm == id; });
  };
  row(2).burst = true;
  row(6).heals = true;
  row(15).invisibility = true;
  row(20).stoneCurse = true;
  row(23).own = 9;
  row(27).own = 10;
  row(25).controlSpirit = true;
  row(26).teleport = true;
  for (const auto& p : kAutoPlaces) row(p.arm).autoCast = {p.level, p.order};
  row(8).second = {.keepsLarger = true, .skipsFirstHealth = true};
  row(15).second = {.keepsLarger = true, .powerDuration = true};
  row(20).second = {.drawnDuration = true, .blankCurse = true, .keepsLarger = true};
  row(25).second = {.keepsLarger = true, .raise = &kControlSpiritRaise};
  return arms;
}

// The first row (table order) whose role test holds, else kNoSpellArm.
template <class Pred>
std::uint16_t firstWith(const std::vector<SpellArm>& arms, Pred pred) {
  for (const auto& a : arms) {
    if (pred(a)) return a.arm;
  }
  return kNoSpellArm;
}

PackageTables build() {
  PackageTables t;
  // 1. Area layer slots.
  for (const auto& row : kAreaArmRows) {
    if (row.layerSlot >= 0) t.areaLayerSlots[static_cast<std::size_t>(row.layerSlot)] = row.arm;
  }
  // 2. The second game's creature aims and steps.
  t.secondCreatureAims = {0, 1, 3, 3, 2, 1, 3, 3, 2, 4, 1, 1, 2, 2, 3,
                          3, 1, 3, 1, 2, 2, 2, 0, 5, 2, 2, 1, 2, 1, 1};
  t.secondStepOffsets = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
  // 3. The dialects' script limits.
  t.dialectLimits = {scriptprofile::For(0, false), scriptprofile::For(1, false)};
  // 4. Group word rows: the second row's first word is the first row's with bit 7 set.
  t.commandGroupWords = {0x47, 0x47 | 0x80};
  t.constructedGroupWords = {0x4D, 0x4D | 0x80};
  // 5. Sight windows.
  for (std::int32_t r = 1; r <= 8; ++r)
    t.sightWindows[static_cast<std::size_t>(r)] = buildSightTables(r);
  t.defaultSightWindow = &t.sightWindows[7];
  // 6. Rings.
  for (std::int32_t i = 1; i <= 19; ++i) t.rings[static_cast<std::size_t>(i)] = ringOffsets(i);
  // 7. The spell arm table with its second-game settings.
  t.spellArms = spellArmTable();
  for (auto& a : t.spellArms) {
    if (a.arm != 8 && a.arm != 15 && a.arm != 20 && a.arm != 25) a.second = {.keepsLarger = true};
  }
  // 8. Automatic-cast tiers.
  t.autoCastTiers = {{{8, 5, autoCastArmsAt(t.spellArms, 1)},
                      {16, 10, autoCastArmsAt(t.spellArms, 2)},
                      {32, 40, autoCastArmsAt(t.spellArms, 3)}}};
  // 9. The spell arm index.
  for (std::size_t i = 0; i < t.spellArms.size(); ++i) {
    if (t.spellArms[i].arm < 64)
      t.spellArmIndex[t.spellArms[i].arm] = static_cast<std::uint8_t>(i + 1);
  }
  // 10. Named spell arms.
  const auto& arms = t.spellArms;
  t.named.invisibility = firstWith(arms, [](const SpellArm& a) { return a.invisibility; });
  t.named.stoneCurse = firstWith(arms, [](const SpellArm& a) { return a.stoneCurse; });
  t.named.ownEffect9 = firstWith(arms, [](const SpellArm& a) { return a.own == 9; });
  t.named.ownEffect10 = firstWith(arms, [](const SpellArm& a) { return a.own == 10; });
  t.named.controlSpirit = firstWith(arms, [](const SpellArm& a) { return a.controlSpirit; });
  t.named.heals = firstWith(arms, [](const SpellArm& a) { return a.heals; });
  t.named.burst = firstWith(arms, [](const SpellArm& a) { return a.burst; });
  t.named.teleport = firstWith(arms, [](const SpellArm& a) { return a.teleport; });
  // 11. The second game's script rows.
  static const ScriptRowMaps rows = secondGameScriptRows();
  t.secondScriptRows = &rows;
  // The profiles' own lists.
  t.firstBuildings = {{34, 1, 0}, {35, 1, 0}};
  t.secondBuildings = {{34, 1, 1},  {35, 1, 1},  {93, 1, 2},  {94, 1, 2},  {95, 1, 2}, {105, 1, 3},
                       {106, 1, 3}, {107, 1, 3}, {67, 2, 1},  {68, 2, 1},  {69, 2, 1}, {99, 2, 2},
                       {100, 2, 2}, {101, 2, 2}, {111, 2, 3}, {112, 2, 3}, {113, 2, 3}};
  t.secondSpareMageTypes = {99, 100};
  return t;
}

}  // namespace

const PackageTables& packageTables() {
  static const PackageTables tables = build();
  return tables;
}

const std::array<AreaArmRow, 10>& areaArmRows() {
  return kAreaArmRows;
}

const AreaArmRow* areaArmRow(std::uint16_t arm) {
  for (const auto& row : kAreaArmRows) {
    if (row.arm == arm) return &row;
  }
  return nullptr;
}

std::vector<std::uint16_t> autoCastArmsAt(const std::vector<SpellArm>& arms, std::uint8_t level) {
  std::vector<const SpellArm*> rows;
  for (const auto& a : arms) {
    if (a.autoCast.level == level) rows.push_back(&a);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const SpellArm* a, const SpellArm* b) {
    return a->autoCast.order < b->autoCast.order;
  });
  std::vector<std::uint16_t> out;
  for (const auto* a : rows) out.push_back(a->arm);
  return out;
}

int spellArmRow(std::uint16_t arm) {
  const auto& t = packageTables();
  if (arm < 64) return static_cast<int>(t.spellArmIndex[arm]) - 1;
  for (std::size_t i = 0; i < t.spellArms.size(); ++i) {
    if (t.spellArms[i].arm == arm) return static_cast<int>(i);
  }
  return -1;
}

std::vector<CellStep> ringOffsets(std::int32_t radius) {
  std::vector<CellStep> ring;
  if (radius < 1) return ring;
  ring.reserve(static_cast<std::size_t>(radius) * 8);
  for (std::int32_t x = -radius; x <= radius; ++x) {
    ring.push_back({x, -radius});
    ring.push_back({x, radius});
  }
  for (std::int32_t y = -radius + 1; y <= radius - 1; ++y) {
    ring.push_back({-radius, y});
    ring.push_back({radius, y});
  }
  return ring;
}

}  // namespace vellmark::sim
