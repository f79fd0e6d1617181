#include "game/announcer.h"

#include "sim/clock.h"
#include "sim/script.h"
#include "sim/scripts.h"

namespace vellmark::game {

Announcer NewAnnouncer(const sim::World& w, std::span<const mapload::ScriptRaise> raises) {
  Announcer a;
  if (w.script) {
    for (const sim::ScriptTrigger& t : w.script->Triggers()) {
      if (!t.Once && !t.Inert) a.repeating[t.Latch] = true;
    }
  }
  for (const mapload::ScriptRaise& r : raises) {
    auto [it, fresh] = a.events.try_emplace(r.Latch);
    if (fresh) a.order.push_back(r.Latch);
    it->second.push_back(r.Event);
  }
  for (std::int32_t latch : a.order) a.prev[latch] = sim::ScriptLatched(w, std::int64_t{latch});
  return a;
}

std::vector<std::int32_t> Announcer::Sample(const sim::World& w) {
  std::vector<std::int32_t> due;
  if (order.empty()) return due;
  const bool pass = sim::ScriptPassJustRan(w);
  for (std::int32_t latch : order) {
    const bool now = sim::ScriptLatched(w, std::int64_t{latch});
    bool& before = prev[latch];
    if (now) {
      auto rep = repeating.find(latch);
      const bool again =
          pass && rep != repeating.end() && rep->second && !sim::ScriptTriggerBlocked(w, latch);
      if (!before || again) {
        const std::vector<std::int32_t>& list = events[latch];
        due.insert(due.end(), list.begin(), list.end());
      }
    }
    before = now;
  }
  return due;
}

}  // namespace vellmark::game
