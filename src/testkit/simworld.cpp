#include "testkit/simworld.h"

#include <algorithm>
#include <stdexcept>

#include "sim/clock.h"
#include "sim/identities.h"
#include "sim/profile.h"
#include "sim/script.h"

namespace vellmark::testkit {

sim::ScriptRef dialectScript(sim::ScriptDialect dialect) {
  auto s = sim::newScriptOn(dialect, false, 0, 0, 0, {}, {}, {});
  return s ? *s : nullptr;
}

sim::Entity simUnit(sim::EntityID id, std::int32_t x, std::int32_t y, std::uint32_t owner) {
  sim::Entity e;
  e.ID = id;
  e.X = x;
  e.Y = y;
  e.HP = 10;
  e.MaxHP = 10;
  e.Owner = owner;
  e.Reach = 1;
  e.ActorState = 11;
  return e;
}

sim::World simWorld(std::vector<sim::Entity> units, sim::ScriptRef script, std::int32_t width,
                    std::int32_t height, std::uint64_t seed) {
  sim::World w;
  w.script = std::move(script);
  sim::initializeKES2Script(w);
  w.rng.state = seed;
  w.bounds = {width, height};
  const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  w.grid.assign(cells, 0);
  w.cost.assign(cells, 8);
  w.height.assign(cells, 0);
  std::sort(units.begin(), units.end(),
            [](const sim::Entity& a, const sim::Entity& b) { return a.ID < b.ID; });
  w.entities = std::move(units);
  w.routes.resize(w.entities.size());
  w.carried.resize(w.entities.size());
  w.equipment.resize(w.entities.size());
  // The script state, as a new world seats it.
  sim::initializeKES2Script(w);
  sim::fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    sim::setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  }
  sim::presetRegisters(w);
  sim::initialClock(w);
  sim::reserveObservableEntityIDs(w);
  return w;
}

void buildGroupTable(sim::World& w) {
  auto table = sim::constructedGroups(w, !w.hasSessionClock);
  if (!table) throw std::runtime_error(table.error().message());
  w.savedGroups = std::move(*table);
}

}  // namespace vellmark::testkit
