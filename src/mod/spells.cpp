#include "mod/spells.h"

namespace vellmark::mod {

std::vector<std::string> SpellGlobal::Globals() const {
  std::vector<std::string> out;
  const auto note = [&out](bool set, const char* key) {
    if (set) out.emplace_back(key);
  };
  note(Damage.Set, "damage_mul");
  note(Heal.Set, "heal_mul");
  note(Mana.Set, "mana_mul");
  note(Range.Set, "range_mul");
  note(Radius.Set, "radius_mul");
  note(Duration.Set, "duration_mul");
  note(Power.Set, "power");
  note(DamageFactor.Set, "damage_factor");
  note(RangeBonus.Set, "range_bonus");
  note(DurationFactor.Set, "duration_factor");
  note(BookSize.Set, "book_size");
  return out;
}

}  // namespace vellmark::mod
