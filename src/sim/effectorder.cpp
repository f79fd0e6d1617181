// The world-effect order and the walk in which every world effect acts once per tick.
#include "sim/effectorder.h"

#include <algorithm>
#include <set>

#include "sim/areadrivers.h"
#include "sim/areaeffects.h"
#include "sim/effectpass.h"
#include "sim/spelldeliveries.h"
#include "sim/spellgraph.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

constexpr std::uint8_t kGraphRootRef = 1;
constexpr std::uint8_t kAreaDriverRef = 2;
constexpr std::uint8_t kCellEffectRef = 3;
constexpr std::uint8_t kDeliveryRef = 4;

bool lessRef(const WorldEffectRef& a, const WorldEffectRef& b) {
  return a.Kind != b.Kind ? a.Kind < b.Kind : a.Index < b.Index;
}

std::vector<WorldEffectRef> sortedRefs(std::vector<WorldEffectRef> refs) {
  std::sort(refs.begin(), refs.end(), lessRef);
  return refs;
}

// Clears the walking flag on every way out of the walk.
struct WalkScope {
  explicit WalkScope(World& w) : w_(w) { w_.effectWalking = true; }
  ~WalkScope() { w_.effectWalking = false; }
  WalkScope(const WalkScope&) = delete;
  WalkScope& operator=(const WalkScope&) = delete;
  World& w_;
};

// Marks by position, growing with the list they mark.
struct Marks {
  std::vector<bool> on;
  bool at(std::size_t i) const { return i < on.size() && on[i]; }
  void set(std::size_t i, bool v) {
    if (i >= on.size()) on.resize(i + 1, false);
    on[i] = v;
  }
};

// Ticks the first area driver with the ID.
Status tickAreaDriver(World& w, std::uint32_t id, CastObservation* observer) {
  if (!w.savedWorldEffects) return {};
  const auto& areas = w.savedWorldEffects->Areas;
  const auto it = std::find_if(areas.begin(), areas.end(),
                               [&](const SavedAreaDriver& d) { return d.ID == id; });
  if (it == areas.end()) return {};
  return tickSavedArea(w, static_cast<std::size_t>(it - areas.begin()), observer);
}

// One graph root of the walk, by its class. A transport that ends hands on to its primary (its
// fallback without one), which acts later in the same walk.
Status walkGraphNode(World& w, std::uint32_t n, CastObservation* observer,
                     std::vector<WorldEffectRef>& order, std::vector<bool>& dropped,
                     std::size_t j) {
  if (!w.savedSpellGraph || !w.savedSpellGraph->Nodes) return {};
  auto node_at = [&]() -> SavedSpellNode* {
    auto& nodes = *w.savedSpellGraph->Nodes;
    return n >= 1 && n <= nodes.size() ? &nodes[n - 1] : nullptr;
  };
  SavedSpellNode* node = node_at();
  if (node == nullptr) return {};
  if (node->Retired) {
    dropped[j] = true;
    return {};
  }
  const std::string cls = node->Value.Class;
  if (cls == kAreaEffectClass) {
    refreshSavedSpellGraph(w);
    VM_CHECK(tickAreaDriver(w, n, observer));
    if (w.savedSpellGraph && w.savedSpellGraph->Nodes && w.savedWorldEffects) {
      auto& nodes = *w.savedSpellGraph->Nodes;
      for (const SavedAreaDriver& d : w.savedWorldEffects->Areas) {
        if (d.Root < 0 || static_cast<std::size_t>(d.Root) >= w.savedSpellEffects.size() ||
            d.ID == 0 || d.ID > nodes.size()) {
          continue;
        }
        nodes[d.ID - 1].Value = w.savedSpellEffects[static_cast<std::size_t>(d.Root)];
      }
    }
  } else if (cls == kPointEffectClass) {
    const SavedSpellNode copy = *node;
    VM_CHECK(applySavedPoint(w, copy));
    retireSavedSpellNode(w, n);
  } else if (cls == kSpellEffectClass) {
    if (node->Value.SE40 != 0) retireSavedSpellNode(w, n);
  } else if (cls == kSpellTransportClass) {
    node->Value.ST4C = static_cast<std::uint16_t>(node->Value.ST4C - 1);
    if (static_cast<std::int16_t>(node->Value.ST4C) <= 0) {
      const std::uint32_t next = node->Primary != 0 ? node->Primary : node->Fallback;
      retireSavedSpellNode(w, n);
      const auto& nodes = *w.savedSpellGraph->Nodes;
      auto& roots = w.savedSpellGraph->Roots;
      const bool rooted = roots && std::find(roots->begin(), roots->end(), next) != roots->end();
      if (next != 0 && next <= nodes.size() && !nodes[next - 1].Retired && !rooted) {
        if (!roots) roots.emplace();
        roots->push_back(next);
        order.push_back({kGraphRootRef, next});
        dropped.push_back(false);
      }
    } else if (node->Value.SE40 != 0) {
      retireSavedSpellNode(w, n);
    }
  }
  refreshSavedSpellGraph(w);
  return {};
}

}  // namespace

std::vector<WorldEffectRef> currentEffectPopulation(const World& w) {
  std::vector<WorldEffectRef> out;
  out.reserve(w.effects.size() + w.deliveries.size());
  if (w.savedSpellGraph) {
    if (w.savedSpellGraph->Roots) {
      for (std::uint32_t r : *w.savedSpellGraph->Roots) out.push_back({kGraphRootRef, r});
    }
  } else if (w.savedWorldEffects) {
    for (const SavedAreaDriver& d : w.savedWorldEffects->Areas) {
      if (d.Root >= 0) out.push_back({kAreaDriverRef, d.ID});
    }
  }
  for (std::size_t i = 0; i < w.effects.size(); ++i) {
    out.push_back({kCellEffectRef, static_cast<std::uint32_t>(i)});
  }
  for (std::size_t i = 0; i < w.deliveries.size(); ++i) {
    out.push_back({kDeliveryRef, static_cast<std::uint32_t>(i)});
  }
  return out;
}

std::vector<WorldEffectRef> CurrentWorldEffectOrder(const World& w) {
  if (w.effectOrder) return *w.effectOrder;
  return currentEffectPopulation(w);
}

void compactEffectOrder(World& w) {
  if (w.effectOrder && *w.effectOrder == currentEffectPopulation(w)) w.effectOrder.reset();
}

std::optional<Error> worldEffectOrderFault(const World& w) {
  if (!w.effectOrder) return std::nullopt;
  if (sortedRefs(*w.effectOrder) != sortedRefs(currentEffectPopulation(w))) {
    return Error("sim: world effect order differs from current roots");
  }
  return std::nullopt;
}

void keepEffectOrderBeforeAdding(World& w) {
  if (!w.effectWalking && !w.effectOrder) w.effectOrder = currentEffectPopulation(w);
}

void noteAddedEffect(World& w, std::uint8_t kind, std::size_t index) {
  if (w.effectWalking || !w.effectOrder) return;
  w.effectOrder->push_back({kind, static_cast<std::uint32_t>(index)});
  compactEffectOrder(w);
}

Status stepWorldSpellEffects(World& w, CastObservation* observer) {
  std::vector<WorldEffectRef> order = CurrentWorldEffectOrder(w);
  if (order.empty()) return {};
  Status st;
  std::vector<bool> dropped(order.size(), false);
  Marks ended, removed, walked_areas, walked_deliveries;
  std::set<std::uint32_t> walked_drivers, walked_nodes;
  {
    WalkScope scope(w);
    for (std::size_t j = 0; j < order.size() && st; ++j) {
      const WorldEffectRef ref = order[j];
      if (ref.Kind == kGraphRootRef) {
        if (!walked_nodes.insert(ref.Index).second) continue;
        st = walkGraphNode(w, ref.Index, observer, order, dropped, j);
      } else if (ref.Kind == kAreaDriverRef) {
        if (!walked_drivers.insert(ref.Index).second) continue;
        st = tickAreaDriver(w, ref.Index, observer);
      } else if (ref.Kind == kCellEffectRef) {
        if (walked_areas.at(ref.Index) || ref.Index >= w.effects.size()) continue;
        walked_areas.set(ref.Index, true);
        auto lives = tickCellEffect(w, ref.Index, observer);
        if (!lives) {
          st = errs::fail(std::move(lives.error()));
        } else {
          ended.set(ref.Index, !*lives);
        }
      } else if (ref.Kind == kDeliveryRef) {
        if (walked_deliveries.at(ref.Index) || ref.Index >= w.deliveries.size()) continue;
        walked_deliveries.set(ref.Index, true);
        SpellDelivery& d = w.deliveries[ref.Index];
        if (d.Released) {
          const std::size_t before = w.effects.size();
          if (!d.ChildStopped) {
            const SpellDelivery landing = d;
            st = applySpellDelivery(w, observer, landing);
          }
          removed.set(ref.Index, true);
          // Areas the landing laid act from the next tick on.
          for (std::size_t p = before; p < w.effects.size(); ++p) {
            order.push_back({kCellEffectRef, static_cast<std::uint32_t>(p)});
            dropped.push_back(false);
            walked_areas.set(p, true);
          }
        } else {
          d.Remaining = static_cast<std::uint16_t>(d.Remaining - 1);
          if (static_cast<std::int16_t>(d.Remaining) <= 0) {
            d.Released = true;
            d.FanHead = false;
            dropped[j] = true;
            walked_deliveries.set(ref.Index, false);
            order.push_back(ref);
            dropped.push_back(false);
          } else if (d.TransportStopped) {
            removed.set(ref.Index, true);
          }
        }
      }
    }
    if (!st) return st;
    if (w.savedSpellGraph) {
      retireUnreachableSpellNodes(w);
      refreshSavedSpellGraph(w);
    }

    // Compact both lists and renumber what the walk order names.
    std::vector<std::int64_t> area_at(w.effects.size(), -1);
    std::vector<CellEffect> kept_areas;
    kept_areas.reserve(w.effects.size());
    for (std::size_t i = 0; i < w.effects.size(); ++i) {
      if (ended.at(i)) continue;
      area_at[i] = static_cast<std::int64_t>(kept_areas.size());
      kept_areas.push_back(std::move(w.effects[i]));
    }
    w.effects = std::move(kept_areas);
    std::vector<std::int64_t> delivery_at(w.deliveries.size(), -1);
    std::vector<SpellDelivery> kept_deliveries;
    kept_deliveries.reserve(w.deliveries.size());
    for (std::size_t i = 0; i < w.deliveries.size(); ++i) {
      if (removed.at(i)) continue;
      delivery_at[i] = static_cast<std::int64_t>(kept_deliveries.size());
      kept_deliveries.push_back(std::move(w.deliveries[i]));
    }
    w.deliveries = std::move(kept_deliveries);

    const std::vector<WorldEffectRef> canonical = sortedRefs(currentEffectPopulation(w));
    std::vector<WorldEffectRef> rebuilt;
    rebuilt.reserve(order.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
      if (dropped[j]) continue;
      WorldEffectRef ref = order[j];
      const std::vector<std::int64_t>* at = ref.Kind == kCellEffectRef ? &area_at
                                            : ref.Kind == kDeliveryRef ? &delivery_at
                                                                       : nullptr;
      if (at != nullptr) {
        if (ref.Index >= at->size() || (*at)[ref.Index] < 0) continue;
        ref.Index = static_cast<std::uint32_t>((*at)[ref.Index]);
      }
      if (std::binary_search(canonical.begin(), canonical.end(), ref, lessRef)) {
        rebuilt.push_back(ref);
      }
    }
    w.effectOrder = std::move(rebuilt);
    compactEffectOrder(w);
  }
  return {};
}

}  // namespace vellmark::sim
