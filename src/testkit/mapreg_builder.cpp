#include "testkit/mapreg_builder.h"

namespace vellmark::testkit {

MapReg& MapReg::cost(const std::string& kind, std::int32_t v) {
  terrain.push_back(RegNode::i32("Cost" + kind, v));
  return *this;
}

MapReg& MapReg::pathFinding(const std::string& field, std::int32_t v) {
  return rawPathFinding(field.substr(0, 15), v);
}

MapReg& MapReg::rawPathFinding(const std::string& key, std::int32_t v) {
  path_finding.push_back(RegNode::i32(key, v));
  return *this;
}

MapReg& MapReg::scanShift(std::int32_t v) {
  scanning.push_back(RegNode::i32("ScanShift", v));
  return *this;
}

std::vector<std::uint8_t> MapReg::bytes() const {
  std::vector<RegNode> root;
  if (!terrain.empty()) root.push_back(RegNode::section("Terrain", terrain));
  if (!path_finding.empty()) root.push_back(RegNode::section("Path Finding", path_finding));
  if (!scanning.empty()) root.push_back(RegNode::section("Scanning", scanning));
  root.insert(root.end(), extra.begin(), extra.end());
  return buildReg(root);
}

}  // namespace vellmark::testkit
