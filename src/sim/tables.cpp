#include "sim/tables.h"

#include <algorithm>

#include "sim/scripts.h"

namespace vellmark::sim {
namespace {

constexpr std::array<AreaArmRow, 10> kAreaArmRows{{
    {.arm = 2, .rider = true, .replaces = {7, 8}, .sizeScaled = true, .scorches = true},
    {.arm = 3,
     .layerSlot = 0,
     .replaces = {3, 7, 8},
     .stacks = true,
     .scorches = true,
     .viewCells = true,
     .overlay = true},
    {.arm = 4, .stages = 2, .stageDelay = 1, .stage = fireSacrificeStage, .sacrifice = true},
    {.arm = 7,
     .layerSlot = 1,
     .replaces = {7, 3},
     .overlay = true,
     .overlaySlot = 2,
     .secondPass = true},
    {.arm = 8,
     .layerSlot = 2,
     .replaces = {8},
     .blockedBy = 3,
     .poison = true,
     .overlay = true,
     .overlaySlot = 3,
     .secondPass = true},
    {.arm = 9, .stages = 6, .stageDelay = 1, .stage = acidStreamStage},
    {.arm = 12, .layerSlot = 4, .sparing = true, .durationFloor = true, .replaces = {12, 17}},
    {.arm = 17, .layerSlot = 5, .blow = true, .durationFloor = true, .replaces = {12, 17}},
    {.arm = 19,
     .layerSlot = 3,
     .blocking = true,
     .sparing = true,
     .replaces = {19},
     .harmless = true,
     .overlay = true,
     .overlaySlot = 1},
    {.arm = 21, .stages = 32, .stageDelay = 1, .stage = meteorStormStage, .savesCells = true},
}};

constexpr RaiseProfile kControlSpiritRaise{.arm = 25};

// The arm rows in table order; the second-game settings are filled in by build().
std::vector<SpellArm> spellArmTable() {
  return {
      {.arm = 1, .creatureAim = 1},
      {.arm = 2, .creatureAim = 3, .burst = true, .speedFlight = true},
      {.arm = 3, .creatureAim = 3},
      {.arm = 4, .selfAimed = true, .creatureAim = 0},
      {.arm = 5,
       .magnitude = halfPower,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {3, 2, 0},
       .creatureAim = 2,
       .caption = 2},
      {.arm = 6, .heals = true, .autoCast = {1, 0, 1}, .creatureAim = 2},
      {.arm = 7,
       .magnitude = slowMagnitude,
       .formulaMagnitude = true,
       .creatureAim = 3,
       .caption = 1},
      {.arm = 8, .formulaMagnitude = true, .poisonScaled = true, .creatureAim = 3},
      {.arm = 9, .creatureAim = 4},
      {.arm = 10,
       .magnitude = halfPower,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {3, 3, 0},
       .creatureAim = 2,
       .caption = 2},
      {.arm = 11, .applies = true, .drain = true, .creatureAim = 1},
      {.arm = 12,
       .magnitude = lightMagnitude,
       .formulaMagnitude = true,
       .light = 1,
       .sightClass = 1,
       .creatureAim = 3,
       .caption = 3,
       .captionNegate = true},
      {.arm = 13, .form = 1, .creatureAim = 1},
      {.arm = 14, .applies = true, .prismatic = true, .form = 2, .creatureAim = 1, .caption = 6},
      {.arm = 15,
       .applies = true,
       .atActor = true,
       .invisibility = true,
       .own = 11,
       .lastingDuration = true,
       .durationLaw = 1,
       .autoCast = {3, 4, 3},
       .creatureAim = 2},
      {.arm = 16,
       .magnitude = halfPower,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {3, 0, 0},
       .creatureAim = 2,
       .caption = 2},
      {.arm = 17,
       .magnitude = darknessMagnitude,
       .formulaMagnitude = true,
       .light = 2,
       .sightClass = 2,
       .creatureAim = 3,
       .caption = 3},
      {.arm = 18,
       .applies = true,
       .atActor = true,
       .magnitude = shieldMagnitude,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {1, 1, 2},
       .creatureAim = 2,
       .caption = 7},
      {.arm = 19, .creatureAim = 3},
      {.arm = 20,
       .applies = true,
       .atActor = true,
       .stoneCurse = true,
       .attachAward = true,
       .lastingDuration = true,
       .durationLaw = 2,
       .creatureAim = 1},
      {.arm = 21, .creatureAim = 3},
      {.arm = 22,
       .magnitude = halfPower,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {3, 1, 0},
       .creatureAim = 2,
       .caption = 2},
      {.arm = 23,
       .applies = true,
       .atActor = true,
       .sparesMages = true,
       .own = 9,
       .ownScaled = true,
       .opposite = 27,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {2, 0, 0},
       .creatureAim = 2,
       .caption = 4},
      {.arm = 24,
       .applies = true,
       .atActor = true,
       .magnitude = hasteMagnitude,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .autoCast = {2, 1, 0},
       .creatureAim = 2,
       .caption = 1},
      {.arm = 25, .applies = true, .atActor = true, .controlSpirit = true, .creatureAim = 0},
      {.arm = 26,
       .applies = true,
       .atActor = true,
       .teleport = true,
       .pointTarget = true,
       .fastRange = true,
       .manualOnly = true,
       .creatureAim = 4},
      {.arm = 27,
       .applies = true,
       .atActor = true,
       .attachAward = true,
       .own = 10,
       .ownScaled = true,
       .opposite = 23,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .creatureAim = 1,
       .caption = 5},
      {.arm = 28,
       .applies = true,
       .atActor = true,
       .attachAward = true,
       .magnitude = slowMagnitude,
       .formulaMagnitude = true,
       .lastingDuration = true,
       .creatureAim = 1,
       .caption = 1},
      {.arm = 65534, .applies = true, .atActor = true, .summon = true, .creatureAim = 0},
  };
}

SpellArm withSecondSettings(SpellArm a) {
  switch (a.arm) {
    case 8:
      a.second = {.keepsLarger = true, .skipsFirstHealth = true};
      break;
    case 15:
      a.second = {.keepsLarger = true, .powerDuration = true};
      break;
    case 20:
      a.second = {.drawnDuration = true, .blankCurse = true, .keepsLarger = true};
      break;
    case 25:
      a.second = {.keepsLarger = true, .raise = &kControlSpiritRaise};
      break;
    default:
      a.second = {.keepsLarger = true};
      break;
  }
  return a;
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
  for (const auto& a : spellArmTable()) t.spellArms.push_back(withSecondSettings(a));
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

std::int32_t halfPower(std::int32_t, std::int32_t p) {
  return p / 2;
}
std::int32_t slowMagnitude(std::int32_t, std::int32_t p) {
  return -(p / 15) - 1;
}
std::int32_t hasteMagnitude(std::int32_t, std::int32_t p) {
  return p / 15 + 1;
}
std::int32_t lightMagnitude(std::int32_t, std::int32_t p) {
  return p / 30 + 1;
}
std::int32_t darknessMagnitude(std::int32_t, std::int32_t p) {
  return -(p / 30) - 1;
}
std::int32_t shieldMagnitude(std::int32_t, std::int32_t p) {
  return p / 10 + 3;
}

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

const AreaArmRow& areaArmOrEmpty(std::uint16_t arm) {
  static constexpr AreaArmRow kEmpty{};
  const AreaArmRow* row = areaArmRow(arm);
  return row != nullptr ? *row : kEmpty;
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
