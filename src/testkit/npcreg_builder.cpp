#include "testkit/npcreg_builder.h"

namespace vellmark::testkit {

namespace {

void putInt(std::vector<RegNode>& keys, const char* name, const std::optional<std::int32_t>& v) {
  if (v) keys.push_back(RegNode::i32(name, *v));
}

}  // namespace

std::vector<RegNode> NpcSection::keys() const {
  std::vector<RegNode> k;
  putInt(k, "DataBinID", data_bin_id);
  if (flags) k.push_back(RegNode::str("Flags", *flags));
  putInt(k, "PriceA", price_a);
  putInt(k, "PriceB", price_b);
  putInt(k, "Face", face);
  putInt(k, "Picture", picture);
  if (start) k.push_back(RegNode::i32("Start", 1));
  putInt(k, "PortraitX1", portrait_x);
  putInt(k, "PortraitY1", portrait_y);
  if (name) k.push_back(RegNode::str("Name", *name));
  k.insert(k.end(), extra.begin(), extra.end());
  return k;
}

std::vector<RegNode> ArchetypeSection::keys() const {
  std::vector<RegNode> k;
  putInt(k, "Face", face);
  putInt(k, "Body", body);
  putInt(k, "Reaction", reaction);
  putInt(k, "Mind", mind);
  putInt(k, "Spirit", spirit);
  putInt(k, "Skill", skill);
  return k;
}

NpcReg& NpcReg::npc(std::int32_t id, const NpcSection& s) {
  return section("npc" + std::to_string(id), s);
}

NpcReg& NpcReg::section(const std::string& name, const NpcSection& s) {
  root.push_back(RegNode::section(name, s.keys()));
  return *this;
}

NpcReg& NpcReg::archetype(const std::string& name, const ArchetypeSection& s) {
  root.push_back(RegNode::section(name, s.keys()));
  return *this;
}

}  // namespace vellmark::testkit
