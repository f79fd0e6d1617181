#include "mapload/potions.h"

#include <algorithm>

namespace vellmark::mapload {

std::array<std::int32_t, 4> PotionHeadroom(const data::Profile& profile, const data::Hero& hero,
                                           const data::Derived& derived,
                                           const rules::Rules& rules) {
  constexpr std::int64_t kCeiling = 100;
  const std::array<std::int32_t, 4> caps = rules.StatCapBase(!profile.Fighter, profile.Female);
  const std::array<std::int32_t, 4> own = hero.Stats.Values();
  const std::array<std::int32_t, 4> worn = derived.Stats.Values();
  std::array<std::int32_t, 4> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::int64_t room =
        std::min({std::int64_t{caps[i]} - own[i], kCeiling, kCeiling - worn[i]});
    out[i] = room < 1 ? 0 : static_cast<std::int32_t>(room);
  }
  return out;
}

}  // namespace vellmark::mapload
