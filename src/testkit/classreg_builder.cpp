#include "testkit/classreg_builder.h"

namespace vellmark::testkit {

std::vector<RegNode> ClassReg::tree() const {
  std::vector<RegNode> root;
  if (write_global) {
    const std::int32_t n = count.value_or(
        sections.empty() ? 0 : static_cast<std::int32_t>(sections.rbegin()->first + 1));
    std::vector<RegNode> global = {RegNode::i32(count_key, n)};
    if (indexed_files) {
      global.push_back(
          RegNode::i32("FileCount", file_count.value_or(static_cast<std::int32_t>(files.size()))));
    }
    root.push_back(RegNode::section("Global", std::move(global)));
  }
  if (indexed_files) {
    std::vector<RegNode> entries;
    for (std::size_t i = 0; i < files.size(); ++i) {
      entries.push_back(RegNode::str("File" + std::to_string(i), files[i]));
    }
    root.push_back(RegNode::section("Files", std::move(entries)));
  }
  for (const auto& [i, keys] : sections) {
    root.push_back(RegNode::section(prefix + std::to_string(i), keys));
  }
  root.insert(root.end(), extra.begin(), extra.end());
  return root;
}

std::vector<std::uint8_t> ClassReg::bytes() const {
  return buildReg(tree());
}

ClassReg unitsReg() {
  return {.count_key = "UnitCount", .prefix = "Unit", .indexed_files = true};
}

ClassReg objectsReg() {
  return {.count_key = "ObjectCount", .prefix = "Object", .indexed_files = true};
}

ClassReg structuresReg() {
  return {.count_key = "Count", .prefix = "Structure", .indexed_files = false};
}

}  // namespace vellmark::testkit
