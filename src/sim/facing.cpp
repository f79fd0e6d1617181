#include "sim/facing.h"

#include "random/generators.h"
#include "sim/heading.h"
#include "sim/movement_services.h"
#include "sim/occupancy.h"
#include "sim/stride.h"
#include "sim/turn.h"
#include "sim/walk.h"

namespace vellmark::sim {
namespace {

// The six bytes of the word "facing" read as one number.
constexpr std::uint64_t kFacingKey = 0x666163696e67;

std::uint8_t asFacing(std::int32_t heading) {
  return static_cast<std::uint8_t>(heading);
}

std::int64_t u16(std::int64_t v) {
  return static_cast<std::uint16_t>(v);
}

}  // namespace

FinePoint moverFinePoint(const Entity& e) {
  FinePoint p = unitFinePoint(e);
  const std::int64_t extra = std::int64_t{footprintSize(e) - 1} * 128;
  return {p.x + extra, p.y + extra};
}

std::int32_t headingBetween(const World& w, std::size_t a, std::size_t b) {
  const FinePoint pa = moverFinePoint(w.entities[a]);
  const FinePoint pb = moverFinePoint(w.entities[b]);
  return headingOf(u16(pb.x) - u16(pa.x), u16(pb.y) - u16(pa.y));
}

std::int32_t structureHeading(const World& w, std::size_t row, const Structure& s) {
  const FinePoint p = moverFinePoint(w.entities[row]);
  return headingOf(u16(256 * std::int64_t{s.Col} + 128) - u16(p.x),
                   u16(256 * std::int64_t{s.Row} + 128) - u16(p.y));
}

bool turnToActor(World& w, std::size_t row, std::size_t other) {
  if (w.entities[row].ID == w.entities[other].ID) return false;
  return turnTo(w, row, asFacing(headingBetween(w, row, other)));
}

bool turnToStructure(World& w, std::size_t row, const Structure& s) {
  return turnTo(w, row, asFacing(structureHeading(w, row, s)));
}

bool turnToCell(World& w, std::size_t row, std::int32_t x, std::int32_t y) {
  const Entity& e = w.entities[row];
  return turnTo(w, row, asFacing(headingOf(std::int64_t{x} - e.X, std::int64_t{y} - e.Y)));
}

bool turnToCastAim(World& w, std::size_t row, EntityID target, bool at_cell, std::int32_t x,
                   std::int32_t y) {
  if (at_cell) return turnToCell(w, row, x, y);
  const std::int64_t other = indexOfEntity(w.entities, target);
  if (other < 0) return false;
  return turnToActor(w, row, static_cast<std::size_t>(other));
}

void stepIdleTurn(World& w, std::size_t row) {
  if (w.game.orders.lookAround == 1 && w.entities[row].TurnRemaining != 0) return;
  // Without saved group orders the pending turn is the escort's flag alone.
  if (!w.entities[row].EscortTurnPending && w.rng.raw() >= 205) return;
  w.entities[row].EscortTurnPending = false;
  const std::int64_t v = w.rng.raw();
  requestTurn(w, row, static_cast<std::uint8_t>(w.entities[row].Facing + v * 190 / 32768 + 33));
}

std::int32_t constructorFacingDraw(Rng& g, EntityID id) {
  if (g.original) return g.uniform(128);
  return random::Keyed(kFacingKey, "start-facing", id, 128);
}

void ConstructPlacementFacings(World* w, Rng* g, const std::vector<std::size_t>& extra,
                               const std::map<EntityID, std::uint8_t>& facings) {
  if (w == nullptr || g == nullptr || w->tick > 0) return;
  std::size_t p = 0;
  const std::size_t n = w->entities.size();
  for (std::size_t j = 0; j < n; ++j) {
    for (; p < extra.size() && extra[p] <= j; ++p) constructorFacingDraw(*g, 0);
    Entity& e = w->entities[j];
    e.Facing = static_cast<std::uint8_t>(constructorFacingDraw(*g, e.ID) + 64);
    if (auto it = facings.find(e.ID); it != facings.end()) {
      e.Facing = static_cast<std::uint8_t>((it->second % 8) * 32);
    }
    e.DesiredFacing = e.Facing;
  }
  for (; p < extra.size(); ++p) {
    if (extra[p] <= n) constructorFacingDraw(*g, 0);
  }
}

}  // namespace vellmark::sim
