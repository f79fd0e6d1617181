#include "sim/scratch.h"

#include <utility>

#include "sim/routecore.h"

namespace vellmark::sim {
namespace {

// A handful covers one world's tick plus the placement tests made inside it.
constexpr std::size_t kPoolKeep = 4;

std::vector<ScratchHandle>& pool() {
  thread_local std::vector<ScratchHandle> p;
  return p;
}

}  // namespace

ScratchHandle takeScratch(std::int64_t cells) {
  if (cells < 0) cells = 0;
  auto& p = pool();
  while (!p.empty()) {
    ScratchHandle s = std::move(p.back());
    p.pop_back();
    if (s->cells == cells) {
      detail::resetSearch(*s);
      return s;
    }
    // Built for a map of another size: dropped.
  }
  auto s = std::make_unique<RouteScratch>();
  s->cells = cells;
  s->plane.assign(static_cast<std::size_t>(cells), 0);
  s->occ.assign(static_cast<std::size_t>(cells) * 2, 0);
  return s;
}

void releaseRouteScratch(ScratchHandle s) {
  if (!s) return;
  auto& p = pool();
  if (p.size() < kPoolKeep) p.push_back(std::move(s));
}

}  // namespace vellmark::sim
