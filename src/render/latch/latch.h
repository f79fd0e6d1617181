// The press latch of pointer-driven controls: a press is remembered on the control it began
// on, and a release activates only when it ends on that same control.
#pragma once

#include <cstdint>
#include <utility>

namespace vellmark::latch {

struct Latch {
  bool held = false;
  std::int64_t id = 0;

  // Holds id when nothing is held and ok; a second press never replaces the first.
  void Press(std::int64_t press_id, bool ok);
  bool Pressed(std::int64_t press_id) const { return held && id == press_id; }
  bool Holds() const { return held; }
  std::pair<std::int64_t, bool> Latched() const { return {id, held}; }
  // The latched id, and whether the release activates it; the latch is cleared either way.
  std::pair<std::int64_t, bool> Release(std::int64_t release_id, bool ok);
  void Clear();
};

}  // namespace vellmark::latch
