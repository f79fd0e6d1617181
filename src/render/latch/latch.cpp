#include "render/latch/latch.h"

namespace vellmark::latch {

void Latch::Press(std::int64_t press_id, bool ok) {
  if (held || !ok) return;
  held = true;
  id = press_id;
}

std::pair<std::int64_t, bool> Latch::Release(std::int64_t release_id, bool ok) {
  const std::int64_t was = id;
  const bool activated = held && ok && release_id == id;
  Clear();
  return {was, activated};
}

void Latch::Clear() {
  held = false;
  id = 0;
}

}  // namespace vellmark::latch
