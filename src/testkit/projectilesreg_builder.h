// Builds projectiles.reg for tests: a [Global] section with Count and one section per
// projectile, Projectile0, Projectile1 ..., holding ID, File, Phases, RotationPhases, Width,
// Height, Palette, Homing, Flip, SFX and A16.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/reg_builder.h"

namespace vellmark::testkit {

struct ProjectilesReg {
  // The stored Count; by default one past the highest section. Unset with write_count false.
  std::optional<std::int32_t> count;
  bool write_count = true;
  std::map<int, std::vector<RegNode>> sections;

  std::vector<std::uint8_t> bytes() const;
};

// The keys of a projectile with an ID and a file, and further integer keys.
std::vector<RegNode> projectileKeys(
    std::int32_t id, const std::string& file,
    const std::vector<std::pair<std::string, std::int32_t>>& ints = {});

}  // namespace vellmark::testkit
