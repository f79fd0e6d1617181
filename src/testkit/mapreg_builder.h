// Builds world/data/map.reg for tests: [Terrain] with the ten Cost keys, [Path Finding] with
// the route-search budgets and [Scanning] with ScanShift. The game's registry stores the keys
// of [Path Finding] cut to their first 15 characters; pathFinding() cuts them the same way,
// rawPathFinding() writes a key as given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/reg_builder.h"

namespace vellmark::testkit {

struct MapReg {
  std::vector<RegNode> terrain;
  std::vector<RegNode> path_finding;
  std::vector<RegNode> scanning;
  std::vector<RegNode> extra;  // further root sections

  MapReg& cost(const std::string& kind, std::int32_t v);  // "Land" writes CostLand
  MapReg& pathFinding(const std::string& field, std::int32_t v);
  MapReg& rawPathFinding(const std::string& key, std::int32_t v);
  MapReg& scanShift(std::int32_t v);

  // Sections without keys are left out.
  std::vector<std::uint8_t> bytes() const;
};

}  // namespace vellmark::testkit
