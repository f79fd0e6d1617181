#include <algorithm>

#include "sim/items_internal.h"
#include "sim/items_ops.h"
#include "sim/sourceequip_trace.h"
#include "sim/world.h"

namespace vellmark::sim {

namespace {

using Kind = SourceEquipmentPlaceKind;

// Builds the occurrences of a topology, refusing identities whose values or counts disagree.
class TopologyBuilder {
 public:
  explicit TopologyBuilder(SourceEquipmentTopologyTrace& t) : t_(t) {}

  bool acceptCount(std::uint64_t id, std::uint32_t c) {
    if (c == 0) return true;
    if (id == 0 || c > kSourceCountCeiling) return false;
    const auto [it, fresh] = count_.try_emplace(id, c);
    return fresh || it->second == c;
  }

  // The stated count of an identity, else 1 for a non-empty value and 0 for an empty one.
  std::uint32_t countFor(std::uint64_t id, const ItemInstance& v) const {
    if (const auto it = count_.find(id); it != count_.end()) return it->second;
    return Empty(v) ? 0 : 1;
  }

  bool occurrence(std::uint64_t id, std::uint32_t c, const ItemInstance& v, std::uint32_t& out) {
    if (v.ObjectID != 0 || Empty(v) != (id == 0)) return false;
    out = 0;
    if (id == 0) return true;
    if (const auto it = first_.find(id);
        it != first_.end() && !StackStateEqual(ItemStack{v, 1}, ItemStack{it->second, 1})) {
      return false;
    }
    if (c == 0 || !acceptCount(id, c)) return false;
    auto [occ, fresh] = occurrence_.try_emplace(id, 0);
    if (fresh) {
      occ->second = ++t_.next;
      first_.emplace(id, v);
    }
    out = occ->second;
    t_.counts[out] = count_.at(id);
    return true;
  }

 private:
  SourceEquipmentTopologyTrace& t_;
  std::map<std::uint64_t, std::uint32_t> occurrence_;
  std::map<std::uint64_t, ItemInstance> first_;
  std::map<std::uint64_t, std::uint32_t> count_;
};

std::unique_ptr<SourceEquipmentTopologyTrace> equipmentTopologyTrace(
    const World& w, EntityID actor, const ItemInstance* incoming,
    const SourceEquipmentTopology& top) {
  const std::int64_t idx = indexOfEntity(w.entities, actor);
  if (idx < 0 || w.savedObjects) return nullptr;
  const auto row = static_cast<std::size_t>(idx);
  const std::span<const ItemStack> pack = row < w.carried.size()
                                              ? std::span<const ItemStack>(w.carried[row])
                                              : std::span<const ItemStack>{};
  if (pack.size() != top.Pack.size()) return nullptr;
  if (incoming == nullptr && (top.External != 0 || top.ExternalCount != 0)) return nullptr;
  auto t = std::make_unique<SourceEquipmentTopologyTrace>();
  t->actor = row;
  TopologyBuilder b{*t};
  for (std::size_t i = 0; i < pack.size(); ++i) {
    std::uint32_t occ = 0;
    if (!b.occurrence(top.Pack[i], pack[i].Count, pack[i].Item, occ)) return nullptr;
    t->pack.push_back(occ);
  }
  for (std::size_t j = 0; j < top.Worn.size(); ++j) {
    if (!b.acceptCount(top.Worn[j], top.WornCounts[j])) return nullptr;
  }
  if (!b.acceptCount(top.External, top.ExternalCount)) return nullptr;
  const WornSlots empty{};
  const WornSlots& worn = row < w.equipment.size() ? w.equipment[row] : empty;
  for (std::size_t j = 0; j < worn.size(); ++j) {
    const std::uint32_t c = b.countFor(top.Worn[j], worn[j]);
    if (!b.occurrence(top.Worn[j], c, worn[j], t->worn[j])) return nullptr;
  }
  if (incoming != nullptr) {
    const std::uint32_t c = b.countFor(top.External, *incoming);
    if (!b.occurrence(top.External, c, *incoming, t->external)) return nullptr;
  }
  return t;
}

}  // namespace

std::uint32_t SourceEquipmentTopologyTrace::occurrenceOf(std::uint32_t ticket) const {
  const auto it = tickets.find(ticket);
  return it == tickets.end() ? 0 : it->second;
}

std::uint32_t SourceEquipmentTopologyTrace::countOf(std::uint32_t ticket) const {
  const auto it = counts.find(occurrenceOf(ticket));
  return it == counts.end() ? 0 : it->second;
}

void SourceEquipmentTopologyTrace::take(std::uint32_t ticket, Kind kind, std::int32_t index,
                                        bool split) {
  std::uint32_t occ = 0;
  const auto i = static_cast<std::size_t>(index);
  switch (kind) {
    case Kind::Pack:
      if (index < 0 || i >= pack.size()) break;
      occ = pack[i];
      if (split) {
        counts[occ] -= 1;
        occ = ++next;
        counts[occ] = 1;
      } else {
        pack.erase(pack.begin() + index);
      }
      break;
    case Kind::Worn:
      if (index >= 0 && i < worn.size()) occ = worn[i];
      break;
    case Kind::External:
      occ = external;
      external = 0;
      break;
    default:
      break;
  }
  tickets[ticket] = occ;
}

void SourceEquipmentTopologyTrace::put(std::uint32_t ticket, Kind kind, std::int32_t index,
                                       bool merged) {
  const std::uint32_t occ = occurrenceOf(ticket);
  const auto i = static_cast<std::size_t>(index);
  switch (kind) {
    case Kind::Pack:
      // A join was already counted where the stack was found.
      if (!merged && index >= 0 && i <= pack.size()) pack.insert(pack.begin() + index, occ);
      break;
    case Kind::Worn:
      if (index >= 0 && i < worn.size()) worn[i] = occ;
      break;
    case Kind::External:
      external = occ;
      break;
    default:
      break;
  }
}

std::uint32_t SourceEquipmentTrace::take(Kind kind, std::int32_t index, bool split) {
  const std::uint32_t ticket = ++next;
  if (topology) topology->take(ticket, kind, index, split);
  events.push_back({.Kind = SourceEquipmentEventKind::Take,
                    .Ticket = ticket,
                    .Place = {kind, index},
                    .Split = split,
                    .Count = topology ? topology->countOf(ticket) : 0});
  return ticket;
}

void SourceEquipmentTrace::put(std::uint32_t ticket, Kind kind, std::int32_t index, bool merged) {
  const std::uint32_t count = topology ? topology->countOf(ticket) : 0;
  if (topology) topology->put(ticket, kind, index, merged);
  events.push_back({.Kind = SourceEquipmentEventKind::Put,
                    .Ticket = ticket,
                    .Place = {kind, index},
                    .Merged = merged,
                    .Count = count});
}

bool SourceEquipmentTrace::validAliases(std::span<const ItemStack> pack, std::int64_t n) {
  if (n < 0 || static_cast<std::size_t>(n) >= pack.size()) return false;
  const auto at = static_cast<std::size_t>(n);
  if (topology) {
    aliases.clear();
    if (at < topology->pack.size()) {
      for (std::size_t p = 0; p < topology->pack.size(); ++p) {
        if (p != at && topology->pack[p] == topology->pack[at]) {
          aliases.push_back(static_cast<std::int32_t>(p));
        }
      }
    }
  }
  if (aliases.empty()) return true;
  if (pack[at].Item.ObjectID != 0) return false;
  std::vector<std::int32_t> seen;
  for (const std::int32_t a : aliases) {
    if (a < 0 || static_cast<std::size_t>(a) >= pack.size() || a == n ||
        std::ranges::find(seen, a) != seen.end() ||
        !StackStateEqual(pack[static_cast<std::size_t>(a)], pack[at])) {
      return false;
    }
    seen.push_back(a);
  }
  return true;
}

std::uint32_t traceTake(SourceEquipmentTrace* t, Kind kind, std::int32_t index, bool split) {
  return t == nullptr ? 0 : t->take(kind, index, split);
}

void tracePut(SourceEquipmentTrace* t, std::uint32_t ticket, Kind kind, std::int32_t index,
              bool merged) {
  if (t != nullptr) t->put(ticket, kind, index, merged);
}

OpenedSourceOperation sourceEquipmentOperation(const World& w, EntityID actor,
                                               const ItemInstance* incoming,
                                               std::span<const SourceEquipmentOperation> ops) {
  OpenedSourceOperation out;
  if (ops.empty()) {
    out.ok = true;
    return out;
  }
  if (ops.size() > 1) return out;
  const SourceEquipmentOperation& op = ops[0];
  if (op.Topology != nullptr && !op.PackAliases.empty()) return out;
  if (op.SessionHandle != 0 && (incoming == nullptr || incoming->ObjectID == 0)) return out;
  out.op = op;
  if (op.Topology != nullptr) {
    auto top = equipmentTopologyTrace(w, actor, incoming, *op.Topology);
    if (!top) return out;
    out.trace = std::make_unique<SourceEquipmentTrace>();
    out.trace->topology = std::move(top);
  } else if (op.Receipt != nullptr || !op.PackAliases.empty()) {
    out.trace = std::make_unique<SourceEquipmentTrace>();
    out.trace->aliases = op.PackAliases;
  }
  out.ok = true;
  return out;
}

bool sourceTraceSpell(World& w, SourceEquipmentTrace* trace, std::uint32_t ticket,
                      const SourceItemSpell& spell) {
  if (trace == nullptr) return true;
  trace->events.push_back(
      {.Kind = SourceEquipmentEventKind::Spell, .Ticket = ticket, .Spell = spell});
  SourceEquipmentTopologyTrace* top = trace->topology.get();
  if (top == nullptr) return true;
  const std::uint32_t occ = top->occurrenceOf(ticket);
  top->spells[occ] = spell;
  // Occurrence 0 stands for nothing: no place holds it.
  if (occ == 0) return true;
  const std::size_t row = top->actor;
  const LoadBefore before = beginLoadMutation(w, row);
  bool changed = false;
  for (std::size_t p = 0; p < top->pack.size() && p < w.carried[row].size(); ++p) {
    if (top->pack[p] != occ) continue;
    w.carried[row][p].Item.SourceEquipment.Spell = spell;
    changed = true;
  }
  for (std::size_t j = 0; j < top->worn.size(); ++j) {
    if (top->worn[j] != occ) continue;
    const ItemInstance old = w.equipment[row][j];
    ItemInstance now = old;
    now.SourceEquipment.Spell = spell;
    w.equipment[row][j] = now;
    if (!applyEquipmentItemState(w, row, old, now, true)) return false;
    if (j == 0) detail::setWeaponPair(w.entities[row], now);
    changed = true;
  }
  return changed ? finishLoadMutation(w, row, before) : true;
}

bool sourceTopologyPutCarried(World& w, std::size_t row, SourceEquipmentTrace& trace,
                              std::uint32_t ticket, const ItemInstance& item) {
  SourceEquipmentTopologyTrace& top = *trace.topology;
  Entity& e = w.entities[row];
  if (e.ActorLoad.Present && !e.ActorLoad.ContainerPresent) return false;
  const std::uint32_t n = top.countOf(ticket);
  if (n < 1 || n > kSourceCountCeiling) return false;
  const std::uint32_t own = top.occurrenceOf(ticket);
  std::vector<ItemStack>& pack = w.carried[row];
  const ItemStack incoming{item, n};
  for (std::size_t i = 0; i < pack.size() && i < top.pack.size(); ++i) {
    const ItemStack& s = pack[i];
    const std::uint32_t occ = top.pack[i];
    if (s.Item.Code == 0 || s.Count == 0 || occ == own) continue;
    if (!SameUnit(kJoinRule, s.Item, incoming.Item)) continue;
    if (std::uint64_t{s.Count} + n > kSourceCountCeiling) return false;
    const std::int64_t weight = s.Item.Weight;
    for (std::size_t q = 0; q < pack.size() && q < top.pack.size(); ++q) {
      if (top.pack[q] != occ) continue;
      pack[q].Count += n;
      if (q != i) {
        e.ActorLoad.Accumulator =
            exact::wrapInt32(e.ActorLoad.Accumulator + std::int64_t{n} * weight);
      }
    }
    top.counts[occ] += n;
    trace.put(ticket, Kind::Pack, static_cast<std::int32_t>(i), true);
    return true;
  }
  const PackPlace placed = addCarriedUnmerged(w, row, incoming);
  if (!placed.ok) return false;
  trace.put(ticket, Kind::Pack, static_cast<std::int32_t>(placed.position), false);
  return true;
}

void SourceEquipmentOperation::publish(const SourceEquipmentTrace* trace,
                                       std::uint64_t reservation) const {
  if (Receipt == nullptr) return;
  Receipt->Events = trace != nullptr ? trace->events : std::vector<SourceEquipmentEvent>{};
  Receipt->Reservation = reservation;
}

}  // namespace vellmark::sim
