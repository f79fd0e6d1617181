// A refused cast: the kind callers branch on and the text the player sees. The empty refusal
// admits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellmark::sim {

enum class CastRefusalKind : std::uint8_t {
  None,
  InsufficientMana,
  TargetOutOfRange,
  CellOutOfRange,
  TargetNotVisible,
  CasterBusy,
  Other,
};

struct CastRefusal {
  CastRefusalKind Kind = CastRefusalKind::None;
  std::string Text;

  bool Admits() const { return Kind == CastRefusalKind::None; }
  friend bool operator==(const CastRefusal&, const CastRefusal&) = default;
};

// The refusal of a text; the texts other code compares get their own kinds.
CastRefusal castRefusal(std::string_view text);

}  // namespace vellmark::sim
