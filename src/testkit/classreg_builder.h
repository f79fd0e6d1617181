// Builds the install's class registries (units.reg, objects.reg, structures.reg) for tests,
// on top of the registry builder. A class registry is a [Global] section with the section
// count (and, for units and objects, FileCount), a [Files] section of File0, File1 ... names
// (units and objects), and one section per class named by the prefix and its number.
//
// Typical use:
//   auto r = testkit::unitsReg();
//   r.files = {"Monsters\\Bat\\bat"};
//   r.sections[0] = {testkit::RegNode::i32("ID", 7), testkit::RegNode::i32("File", 0)};
//   auto bytes = r.bytes();
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/reg_builder.h"

namespace vellmark::testkit {

struct ClassReg {
  std::string count_key;  // "UnitCount", "ObjectCount" or "Count"
  std::string prefix;     // "Unit", "Object" or "Structure"
  bool indexed_files = false;
  // The stored section count; by default one past the highest section.
  std::optional<std::int32_t> count;
  // The stored FileCount (indexed files only); by default files.size().
  std::optional<std::int32_t> file_count;
  std::vector<std::string> files;                // [Files] entries File0, File1 ...
  std::map<int, std::vector<RegNode>> sections;  // keys of prefix0, prefix1 ...
  bool write_global = true;                      // false leaves [Global] out
  std::vector<RegNode> extra;                    // further root sections, after the rest

  std::vector<RegNode> tree() const;
  std::vector<std::uint8_t> bytes() const;
};

ClassReg unitsReg();
ClassReg objectsReg();
ClassReg structuresReg();

}  // namespace vellmark::testkit
