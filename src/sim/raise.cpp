#include "sim/raise.h"

#include "sim/deadpool.h"
#include "sim/spellformula.h"
#include "sim/tables.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

constexpr CorpseRaiseKind kDefaultKinds[] = {{.stage = 2}};
constexpr CorpseRaiseKind kControlSpiritKinds[] = {
    {.stage = 2, .name = "F_Zombie.1", .body = 1, .fullHealth = true},
    {.stage = 3, .name = "F_Skeleton.1", .body = 2},
    {.stage = 4, .name = "Ghost"},
};

const CorpseRaiseProfile kDefaultProfile{.kinds = kDefaultKinds,
                                         .prefer = true,
                                         .healthFloor = 1,
                                         .creation = {.inherited = true, .transient = true}};
const CorpseRaiseProfile kControlSpiritProfile{
    .kinds = kControlSpiritKinds,
    .excludeUndead = true,
    .healthFloor = 0,
    .creation = {.transient = true, .suppressRewards = true, .pooled = true},
    .placementSpread = 0};

}  // namespace

const CorpseRaiseProfile& corpseRaiseProfile(const World& w) {
  if (!worldSpellRow(w).armRows) return kDefaultProfile;
  const std::uint16_t arm = packageTables().named.controlSpirit;
  for (const auto& r : w.spells) {
    if (ArmID(r) == arm && armRow(arm).second.raise != nullptr) return kControlSpiritProfile;
  }
  return kDefaultProfile;
}

std::optional<CorpseRaiseKind> raiseKindOf(const CorpseRaiseProfile& profile, const Entity& e) {
  if (Alive(e)) return std::nullopt;
  if (profile.excludeUndead && e.TypeID >= 82 && e.TypeID <= 98) return std::nullopt;
  for (const auto& k : profile.kinds) {
    if (k.stage == e.Decay) return k;
  }
  return std::nullopt;
}

bool bonesCorpse(const Entity& e) {
  return !Alive(e) && e.Decay == 2;
}

bool hasRaiseTemplate(const World& w, std::size_t corpse) {
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  // The ghost template and the spell creatures carry no units yet, so neither can be raised
  // into; a corpse without a kind never rises.
  if (profile.prefer) return w.ghost != GhostTemplate{};
  return raiseKindOf(profile, w.entities[corpse]).has_value() &&
         w.spellCreatures != SpellCreatures{};
}

std::int64_t controlSpiritCorpseAt(const World& w, std::int32_t x, std::int32_t y,
                                   std::int64_t hint) {
  const CorpseRaiseProfile& profile = corpseRaiseProfile(w);
  const auto n = static_cast<std::int64_t>(w.entities.size());
  if (profile.prefer && hint >= 0 && hint < n) {
    const Entity& h = w.entities[static_cast<std::size_t>(hint)];
    if (bonesCorpse(h) && h.X == x && h.Y == y) return hint;
  }
  const std::vector<std::size_t> corpses = corpseList(w);
  for (const auto& kind : profile.kinds) {
    for (std::size_t i : corpses) {
      const Entity& e = w.entities[i];
      const auto k = raiseKindOf(profile, e);
      if (k && e.Decay == kind.stage && e.X == x && e.Y == y) return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

Result<bool> raiseControlSpirit(World&, std::size_t, std::size_t) {
  return errs::fail("sim: raising a corpse into a unit is not available yet");
}

}  // namespace vellmark::sim
