// Builds npc.reg for tests: one section npc<n> per character and the four archetype sections
// MaleFighter, FemaleFighter, MaleMage and FemaleMage, in the order they are added.
//
// Typical use:
//   testkit::NpcReg r;
//   r.npc(12, {.data_bin_id = 40, .flags = "Hero, Mage", .face = 3, .name = "Mira"});
//   r.archetype("MaleMage", {.face = 2, .body = 20, ...});
//   auto bytes = r.bytes();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testkit/reg_builder.h"

namespace vellmark::testkit {

// The keys of a character section; unset keys are not written.
struct NpcSection {
  std::optional<std::int32_t> data_bin_id;  // DataBinID
  std::optional<std::string> flags;         // Flags
  std::optional<std::int32_t> price_a;      // PriceA
  std::optional<std::int32_t> price_b;      // PriceB
  std::optional<std::int32_t> face;         // Face
  std::optional<std::int32_t> picture;      // Picture
  bool start = false;                       // a Start key
  std::optional<std::int32_t> portrait_x;   // PortraitX1
  std::optional<std::int32_t> portrait_y;   // PortraitY1
  std::optional<std::string> name;          // Name
  std::vector<RegNode> extra;

  std::vector<RegNode> keys() const;
};

// The keys of an archetype section.
struct ArchetypeSection {
  std::optional<std::int32_t> face;
  std::optional<std::int32_t> body;
  std::optional<std::int32_t> reaction;
  std::optional<std::int32_t> mind;
  std::optional<std::int32_t> spirit;
  std::optional<std::int32_t> skill;

  std::vector<RegNode> keys() const;
};

struct NpcReg {
  std::vector<RegNode> root;

  NpcReg& npc(std::int32_t id, const NpcSection& s);              // "npc<id>"
  NpcReg& section(const std::string& name, const NpcSection& s);  // any section name
  NpcReg& archetype(const std::string& name, const ArchetypeSection& s);

  std::vector<std::uint8_t> bytes() const { return buildReg(root); }
};

}  // namespace vellmark::testkit
