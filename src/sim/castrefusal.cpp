#include "sim/castrefusal.h"

namespace vellmark::sim {

CastRefusal castRefusal(std::string_view text) {
  struct Known {
    std::string_view text;
    CastRefusalKind kind;
  };
  static constexpr Known kKnown[] = {
      {"insufficient mana", CastRefusalKind::InsufficientMana},
      {"target out of range", CastRefusalKind::TargetOutOfRange},
      {"cell out of range", CastRefusalKind::CellOutOfRange},
      {"target not currently visible", CastRefusalKind::TargetNotVisible},
      {"caster action busy", CastRefusalKind::CasterBusy},
  };
  if (text.empty()) return {};
  for (const auto& k : kKnown) {
    if (k.text == text) return {k.kind, std::string(text)};
  }
  return {CastRefusalKind::Other, std::string(text)};
}

}  // namespace vellmark::sim
