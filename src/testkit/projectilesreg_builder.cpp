#include "testkit/projectilesreg_builder.h"

namespace vellmark::testkit {

std::vector<std::uint8_t> ProjectilesReg::bytes() const {
  std::vector<RegNode> root;
  std::vector<RegNode> global;
  if (write_count) {
    const std::int32_t n = count.value_or(
        sections.empty() ? 0 : static_cast<std::int32_t>(sections.rbegin()->first + 1));
    global.push_back(RegNode::i32("Count", n));
  }
  root.push_back(RegNode::section("Global", std::move(global)));
  for (const auto& [i, keys] : sections) {
    root.push_back(RegNode::section("Projectile" + std::to_string(i), keys));
  }
  return buildReg(root);
}

std::vector<RegNode> projectileKeys(std::int32_t id, const std::string& file,
                                    const std::vector<std::pair<std::string, std::int32_t>>& ints) {
  std::vector<RegNode> keys = {RegNode::i32("ID", id), RegNode::str("File", file)};
  for (const auto& [name, v] : ints) keys.push_back(RegNode::i32(name, v));
  return keys;
}

}  // namespace vellmark::testkit
