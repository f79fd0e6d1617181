// What the scripts do to single units beyond the instants themselves: standing a unit a script
// commanded, and handing a unit over to another player with its game-form player reference.
#include <map>

#include "sim/cellentry.h"
#include "sim/groupcommands.h"
#include "sim/grouppass.h"
#include "sim/lifestate.h"
#include "sim/playercommands.h"
#include "sim/scripts.h"
#include "sim/turn.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

// Scalar 4 of a unit's game-form record holds the key of its player's record.
constexpr std::size_t kPlayerScalar = 4;
constexpr std::uint32_t kPlayerScalarBit = 1u << kPlayerScalar;

bool playerScalarKnown(const NativeActorBasis& b) {
  return b.ScalarsPresent && (b.ScalarKnown & kPlayerScalarBit) != 0;
}

}  // namespace

Status standScriptedUnit(World& w, std::size_t row, std::uint8_t state, std::uint8_t reset) {
  if (!Alive(w.entities[row])) return {};
  clearTurnUnlessCasting(w, row);
  const std::size_t one[] = {row};
  VM_CHECK(standScriptedMembers(w, one));
  Entity& e = w.entities[row];
  e.ActorState = state;
  e.PostX = e.X;
  e.PostY = e.Y;
  VM_CHECK(syncSavedActorCommand(w, row));
  if (reset != 0) {
    if (SavedActorOrder* o = savedOrder(w, e.ID)) {
      o->Raw[raw::kDestination] = 0;
      o->Raw[raw::kDestination + 1] = 0;
    }
  }
  return syncSavedPost(w, row);
}

std::uint32_t playerReferenceKey(const World& w, std::uint32_t player, EntityID skip) {
  if (w.savedGroups) {
    for (const SavedGroup& g : w.savedGroups->Groups) {
      for (const SavedGroupReference* r : {&g.Owner, &g.Reference}) {
        if (r->Class == 1 && r->Owner == player && r->Key != 0) return r->Key;
      }
    }
  }
  // The key most of the player's other units carry; the smallest on a tie.
  std::map<std::uint32_t, std::size_t> counts;
  for (const Entity& e : w.entities) {
    if (e.ID == skip || e.Owner != player || !playerScalarKnown(e.NativeBasis)) continue;
    const auto key = static_cast<std::uint32_t>(e.NativeBasis.Scalars[kPlayerScalar]);
    if (key != 0) ++counts[key];
  }
  std::uint32_t best = 0;
  std::size_t most = 0;
  for (const auto& [key, n] : counts) {
    if (n > most) {
      best = key;
      most = n;
    }
  }
  return best;
}

void handOverReference(World& w, std::size_t row, std::uint32_t player) {
  const Entity& e = w.entities[row];
  if (!playerScalarKnown(e.NativeBasis) || e.Owner == player) return;
  const std::uint32_t key = playerReferenceKey(w, player, e.ID);
  NativeActorBasis& b = w.entities[row].NativeBasis;
  if (key != 0) {
    b.Scalars[kPlayerScalar] = static_cast<std::int32_t>(key);
  } else {
    b.ScalarKnown &= ~kPlayerScalarBit;
  }
}

Status handOver(World& w, std::size_t row, std::uint32_t player) {
  // A unit that cannot be given over keeps the reference of the player it stays with.
  const NativeActorBasis before = w.entities[row].NativeBasis;
  handOverReference(w, row, player);
  VM_TRY(const bool given, handOverSaved(w, row, player));
  if (!given) w.entities[row].NativeBasis = before;
  return {};
}

}  // namespace vellmark::sim
