#include "data/terrainmap.h"

#include "exact/exact.h"
#include "formats/reg/reg.h"
#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

constexpr std::array<const char*, 10> kCostKeys = {
    "CostLand",   "CostGrass",   "CostFlowers",  "CostSand",  "CostCracked",
    "CostStones", "CostSavanna", "CostMountain", "CostWater", "CostRoad",
};

struct PathKey {
  const char* key;  // the field's name cut to 15 characters, as the game's registry stores it
  std::int32_t PathFinding::*field;
};

constexpr std::array<PathKey, 7> kPathKeys = {{
    {"StaticScanAhead", &PathFinding::StaticScanAhead},
    {"DynamicScanAhea", &PathFinding::DynamicScanAhead},
    {"StaticRefreshRa", &PathFinding::StaticRefreshRate},
    {"DynamicRefreshR", &PathFinding::DynamicRefreshRate},
    {"SpeedMultiplier", &PathFinding::SpeedMultiplier},
    {"DynamicByStatic", &PathFinding::DynamicByStaticLookup},
    {"StaticIsntNeede", &PathFinding::StaticIsntNeeded},
}};

}  // namespace

Result<MapRegistry> OriginalMapRegistry(std::span<const std::uint8_t> bytes) {
  MapRegistry m;
  VM_TRY(const reg::Reg r, reg::Parse(bytes));
  for (std::size_t i = 0; i < kCostKeys.size(); ++i) {
    if (auto v = r.GetInt("Terrain", kCostKeys[i])) m.Costs[i + 1] = exact::wrapUint8(*v);
  }
  for (const PathKey& k : kPathKeys) {
    if (auto v = r.GetInt("Path Finding", k.key)) m.Path.*k.field = *v;
  }
  if (auto v = r.GetInt("Scanning", "ScanShift")) m.Scan.ScanShift = *v;

  if (m.Path.SpeedMultiplier < 1 || m.Path.SpeedMultiplier > 255) {
    return errs::fail(gofmt::sprintf("[Path Finding] SpeedMultiplier %d: the engine takes %d to %d",
                                     m.Path.SpeedMultiplier, 1, 255));
  }
  if (m.Scan.ScanShift < 1 || m.Scan.ScanShift > 8) {
    return errs::fail(gofmt::sprintf("[Scanning] ScanShift %d: the engine takes %d to %d",
                                     m.Scan.ScanShift, 1, 8));
  }
  return m;
}

}  // namespace vellmark::data
