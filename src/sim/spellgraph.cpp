// The saved spell graph and its tree form: the rules every carried spell effect keeps.
#include "sim/spellgraph.h"

#include <algorithm>
#include <functional>
#include <map>

#include "gofmt/gofmt.h"
#include "sim/areadrivers.h"
#include "sim/effectpass.h"
#include "sim/effectpayload.h"
#include "sim/spells.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr int kMaxSpellEffectDepth = 16;
constexpr std::size_t kMaxGraphEntries = 65534;

const std::vector<SavedSpellNode>& nodesOf(const SavedSpellGraph& g) {
  static const std::vector<SavedSpellNode> none;
  return g.Nodes ? *g.Nodes : none;
}

const std::vector<std::uint32_t>& rootsOf(const SavedSpellGraph& g) {
  static const std::vector<std::uint32_t> none;
  return g.Roots ? *g.Roots : none;
}

bool graphRulesHold(const SavedSpellGraph& g) {
  const auto& nodes = nodesOf(g);
  const auto& roots = rootsOf(g);
  if (nodes.size() > kMaxGraphEntries || roots.size() > kMaxGraphEntries) return false;
  const auto live = [&](std::uint32_t n) {
    return n >= 1 && n <= nodes.size() && !nodes[n - 1].Retired;
  };
  for (std::uint32_t r : roots) {
    if (!live(r)) return false;
  }
  for (const SavedSpellNode& n : nodes) {
    if (n.Value.ST44 || n.Value.ST48 || savedSpellEffectTreeFault(n.Value, 1)) return false;
    if ((!n.HasTarget && n.Target != 0) || (!n.HasCaster && n.Caster != 0)) return false;
    if (n.Value.Class != kSpellTransportClass && (n.Primary != 0 || n.Fallback != 0)) return false;
    if (n.Primary != 0 && !live(n.Primary)) return false;
    if (n.Fallback != 0 &&
        (!live(n.Fallback) || nodes[n.Fallback - 1].Value.Class != kAreaEffectClass)) {
      return false;
    }
  }
  // Depth by links, a node in progress reading as too deep so that a cycle fails.
  std::vector<int> memo(nodes.size() + 1, 0);
  // A chain already too deep stops the descent, so a long chain cannot exhaust the stack.
  const std::function<int(std::uint32_t, int)> depth = [&](std::uint32_t n, int level) -> int {
    if (n == 0) return 0;
    if (memo[n] != 0) return memo[n];
    if (level > kMaxSpellEffectDepth) return kMaxSpellEffectDepth + 1;
    memo[n] = kMaxSpellEffectDepth + 1;
    const SavedSpellNode& node = nodes[n - 1];
    const int d = 1 + std::max(depth(node.Primary, level + 1), depth(node.Fallback, level + 1));
    memo[n] = std::min(d, kMaxSpellEffectDepth + 1);
    return memo[n];
  };
  for (std::uint32_t n = 1; n <= nodes.size(); ++n) {
    if (depth(n, 1) > kMaxSpellEffectDepth) return false;
  }
  return true;
}

bool sameChild(const std::shared_ptr<SavedSpellEffect>& a,
               const std::shared_ptr<SavedSpellEffect>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

bool operator==(const SavedSpellEffect& a, const SavedSpellEffect& b) {
  return a.Class == b.Class && a.SE40 == b.SE40 && a.SE41 == b.SE41 && a.PE48 == b.PE48 &&
         a.PE44 == b.PE44 && a.AE48 == b.AE48 && a.AE4C == b.AE4C && a.AE44 == b.AE44 &&
         a.ST4C == b.ST4C && sameChild(a.ST44, b.ST44) && sameChild(a.ST48, b.ST48);
}

std::optional<Error> savedSpellEffectShapeFault(const SavedSpellEffect& e) {
  const bool point = e.PE48.has_value() || e.PE44 != 0;
  const bool area = e.AE48 != std::array<std::uint8_t, 4>{} || e.AE4C != 0 || e.AE44.has_value();
  const bool transport = e.ST44 || e.ST48 || e.ST4C != 0;
  if (e.Class == kPointEffectClass) {
    if (area || transport) {
      return Error("sim: carried PointEffect carries AreaEffect or SpellTransport state");
    }
  } else if (e.Class == kSpellTransportClass) {
    if (point || area) {
      return Error("sim: carried SpellTransport carries PointEffect or AreaEffect state");
    }
  } else if (e.Class == kAreaEffectClass) {
    if (point || transport) {
      return Error("sim: carried AreaEffect carries PointEffect or SpellTransport state");
    }
  } else if (point || area || transport) {
    return Error("sim: carried bare SpellEffect carries typed subclass state");
  }
  return std::nullopt;
}

std::optional<Error> savedSpellEffectTreeFault(const SavedSpellEffect& e, int depth) {
  if (depth > kMaxSpellEffectDepth) {
    return errorf("sim: SpellEffect nesting past %d", kMaxSpellEffectDepth);
  }
  if (e.Class != kSpellEffectClass && e.Class != kPointEffectClass && e.Class != kAreaEffectClass &&
      e.Class != kSpellTransportClass) {
    return errorf("sim: invalid SpellEffect class %q", e.Class);
  }
  if (auto err = savedSpellEffectShapeFault(e)) return err;
  for (const auto* payload : {&e.PE48, &e.AE44}) {
    if (!payload->has_value()) continue;
    if (auto err = savedEffectClassFault(**payload)) return err;
  }
  for (const auto* child : {&e.ST44, &e.ST48}) {
    if (!*child) continue;
    if (auto err = savedSpellEffectTreeFault(**child, depth + 1)) return err;
  }
  return std::nullopt;
}

std::vector<SavedSpellEffect> spellGraphValues(const SavedSpellGraph& g) {
  std::vector<SavedSpellEffect> out;
  const auto& nodes = nodesOf(g);
  std::map<std::uint32_t, std::shared_ptr<SavedSpellEffect>> memo;
  const std::function<std::shared_ptr<SavedSpellEffect>(std::uint32_t)> build =
      [&](std::uint32_t n) -> std::shared_ptr<SavedSpellEffect> {
    if (n == 0 || n > nodes.size()) return nullptr;
    if (auto it = memo.find(n); it != memo.end()) return it->second;
    auto tree = std::make_shared<SavedSpellEffect>(nodes[n - 1].Value);
    memo[n] = tree;
    tree->ST44 = build(nodes[n - 1].Primary);
    tree->ST48 = build(nodes[n - 1].Fallback);
    return tree;
  };
  for (std::uint32_t r : rootsOf(g)) {
    if (auto tree = build(r)) out.push_back(*tree);
  }
  return out;
}

std::optional<Error> savedSpellGraphFault(const World& w, bool strict) {
  if (!w.savedSpellGraph) return std::nullopt;
  const Error invalid("sim: invalid saved spell graph");
  if (!graphRulesHold(*w.savedSpellGraph)) return invalid;
  if (strict && w.savedSpellEffects != spellGraphValues(*w.savedSpellGraph)) return invalid;
  return std::nullopt;
}

void refreshSavedSpellGraph(World& w) {
  if (!w.savedSpellGraph) return;
  w.savedSpellEffects = spellGraphValues(*w.savedSpellGraph);
  if (!w.savedWorldEffects) return;
  const auto& roots = rootsOf(*w.savedSpellGraph);
  for (SavedAreaDriver& d : w.savedWorldEffects->Areas) {
    const auto it = std::find(roots.begin(), roots.end(), d.ID);
    d.Root = it == roots.end() ? -1 : static_cast<std::int32_t>(it - roots.begin());
  }
}

void retireSavedSpellNode(World& w, std::uint32_t n) {
  if (!w.savedSpellGraph || !w.savedSpellGraph->Nodes) return;
  auto& nodes = *w.savedSpellGraph->Nodes;
  if (n == 0 || n > nodes.size()) return;
  nodes[n - 1].Retired = true;
  nodes[n - 1].Primary = 0;
  nodes[n - 1].Fallback = 0;
  if (w.savedSpellGraph->Roots) std::erase(*w.savedSpellGraph->Roots, n);
  for (SavedSpellNode& node : nodes) {
    if (node.Primary == n) node.Primary = 0;
    if (node.Fallback == n) node.Fallback = 0;
  }
}

Status ImportSavedSpellGraph(World& w, const SavedSpellGraph& g) {
  World scratch = w;
  scratch.savedSpellGraph = g;
  if (auto err = savedSpellGraphFault(scratch, false)) return errs::fail(std::move(*err));
  refreshSavedSpellGraph(scratch);
  if (auto err = savedWorldEffectsFault(scratch)) return errs::fail(std::move(*err));
  w.savedSpellGraph = std::move(scratch.savedSpellGraph);
  w.savedSpellEffects = std::move(scratch.savedSpellEffects);
  w.savedWorldEffects = std::move(scratch.savedWorldEffects);
  return {};
}

Status applySavedPoint(World& w, SavedSpellNode node) {
  if (!node.HasTarget) return {};
  const std::int64_t target = indexOfEntity(w.entities, node.Target);
  const SpellRule* found = firstSpellRow(w.spells, node.Spell);
  if (found == nullptr) return {};
  SpellRule rule = *found;
  rule.Defensive = node.Value.SE41 == 0;
  const std::int64_t caster = node.HasCaster ? indexOfEntity(w.entities, node.Caster) : -1;
  return applyFrozenPoint(w, caster, target, node.Value.PE48, rule);
}

void retireUnreachableSpellNodes(World& w) {
  if (!w.savedSpellGraph || !w.savedSpellGraph->Nodes) return;
  const std::size_t count = w.savedSpellGraph->Nodes->size();
  std::vector<bool> reached(count + 1, false);
  std::vector<std::uint32_t> stack(rootsOf(*w.savedSpellGraph).rbegin(),
                                   rootsOf(*w.savedSpellGraph).rend());
  while (!stack.empty()) {
    const std::uint32_t n = stack.back();
    stack.pop_back();
    if (n == 0 || n > count || reached[n]) continue;
    reached[n] = true;
    const SavedSpellNode& node = (*w.savedSpellGraph->Nodes)[n - 1];
    stack.push_back(node.Fallback);
    stack.push_back(node.Primary);
  }
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (reached[n]) continue;
    const SavedSpellNode& node = (*w.savedSpellGraph->Nodes)[n - 1];
    if (!node.Retired && node.Value.Class == kAreaEffectClass && w.savedWorldEffects) {
      for (std::size_t i = 0; i < w.savedWorldEffects->Areas.size(); ++i) {
        if (w.savedWorldEffects->Areas[i].ID == n) retireSavedArea(w, i);
      }
    }
    retireSavedSpellNode(w, n);
  }
}

}  // namespace vellmark::sim
