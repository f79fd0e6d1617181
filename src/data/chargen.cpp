#include "data/chargen.h"

#include <cmath>

#include "exact/exact.h"

namespace vellmark::data {

std::int32_t PointCost(std::int32_t value) {
  const double cost = 0.349 * std::pow(1.15, static_cast<double>(value) - 1.0) + 0.5;
  // Values far above the table cost more than 32 bits hold; those count as nothing, as a
  // cost that is not a number does.
  return exact::truncateOr<std::int32_t>(cost, 0);
}

std::int32_t SpreadCost(const StatBlock& spread) {
  std::int32_t sum = 0;
  for (std::int32_t v : spread.Values()) sum = exact::addWrap32(sum, PointCost(v));
  return sum;
}

bool SpreadLegal(const StatBlock& spread) {
  for (std::int32_t v : spread.Values()) {
    // One unsigned comparison refuses values below the floor as well.
    if (static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(kSpreadFloor) >
        static_cast<std::uint32_t>(kSpreadCeiling - kSpreadFloor)) {
      return false;
    }
  }
  return SpreadCost(spread) <= kSpreadBudget;
}

const std::array<std::string_view, 5>& SkillNames(bool mage) {
  static constexpr std::array<std::string_view, 5> fighter = {"Blade", "Axe", "Bludgen", "Pike",
                                                              "Shooting"};
  static constexpr std::array<std::string_view, 5> magic = {"Fire", "Water", "Air", "Earth",
                                                            "Astral"};
  return mage ? magic : fighter;
}

}  // namespace vellmark::data
