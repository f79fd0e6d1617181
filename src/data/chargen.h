// Character generation's fixed rules: what a stat value costs, which spreads of the four
// stats may be chosen, and the names of the five school skills of each class.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "data/values.h"

namespace vellmark::data {

// The points a stat value costs: 0.349 x 1.15^(v - 1), rounded half up.
std::int32_t PointCost(std::int32_t value);

// The points a spread of the four stats costs.
std::int32_t SpreadCost(const StatBlock& spread);
// Every value within 15..45 and a cost within the budget.
bool SpreadLegal(const StatBlock& spread);

// The lowest and highest value a stat may take, and the points a spread may cost.
inline constexpr std::int32_t kSpreadFloor = 15;
inline constexpr std::int32_t kSpreadCeiling = 45;
inline constexpr std::int32_t kSpreadBudget = 140;

// The names of skill slots 1 to 5 of mages or fighters, slot 1 first.
const std::array<std::string_view, 5>& SkillNames(bool mage);

}  // namespace vellmark::data
