// The binder of a node's typed slots, the compiler's eight dialect rules (each a two-row table
// chosen by a byte of the script profile) and the compile itself.
#include "mapload/script.h"

#include <algorithm>
#include <utility>

#include "gofmt/gofmt.h"
#include "mapload/scriptops.h"

namespace vellmark::mapload {
namespace {

using scriptprofile::Profile;

constexpr std::uint32_t kBuildTimeDrop = 0x10002;
constexpr std::uint32_t kSetUndying = 0x4100;
constexpr std::uint32_t kHealthBelow = 0x4101;
constexpr std::uint32_t kMessage = 2;
constexpr std::uint32_t kUnitState = 5;
constexpr std::int32_t kDialogueEvent = 0x100000;
constexpr std::uint16_t kItemBase = 3608;

// The working tables of one compile.
struct Compile {
  const ScriptRefs& refs;
  const Profile& profile;
  ScriptReport& report;
  std::map<std::uint32_t, std::int32_t> actionOf;
  std::map<std::uint32_t, std::int32_t> checkOf;
  std::set<std::uint32_t> dead;
  std::set<std::uint32_t> aliased;
  std::set<std::uint32_t> omittedChecks;
  std::map<std::int32_t, std::int32_t> dialogueEvents;
  std::vector<sim::ScriptCheck> checks;
  std::vector<sim::ScriptInstant> instants;
  std::vector<sim::ScriptTrigger> triggers;
};

// The rules, row 0 the first game's behaviour and row 1 the second game's.

using EmptyFn = bool (*)(const zmp::Script&);
constexpr std::array<EmptyFn, 2> kEmptyRule = {
    [](const zmp::Script&) { return false; },
    [](const zmp::Script& s) { return s.Empty(); },
};

// A build-time drop node: bound and kept as a cell, or packed unbound.
using DropFn = void (*)(const zmp::ScriptNode&, const std::array<std::int32_t, 10>&, ScriptReport&);
constexpr std::array<bool, 2> kDropBinds = {true, false};
constexpr std::array<DropFn, 2> kDropRule = {
    [](const zmp::ScriptNode&, const std::array<std::int32_t, 10>& args, ScriptReport& r) {
      r.DropCells.push_back({args[0], args[1]});
    },
    [](const zmp::ScriptNode& n, const std::array<std::int32_t, 10>&, ScriptReport& r) {
      r.PackedCoordinates.push_back(
          static_cast<std::uint16_t>((n.Value[1] & 0xFF) * 256 + (n.Value[0] & 0xFF)));
    },
};

// References to an omitted action: the aliased set (instant 0) or the dead set (none).
constexpr std::array<bool, 2> kOmittedIsDead = {false, true};

// The constant check: bound and omittable like any check, or its first value alone.
constexpr std::array<bool, 2> kConstBinds = {true, false};

using OmitFn = bool (*)(const ScriptRefs&, const NodeBinding&);
constexpr std::array<OmitFn, 2> kOmitRule = {
    [](const ScriptRefs& refs, const NodeBinding& b) { return refs.Roster && b.roleUnresolved; },
    [](const ScriptRefs&, const NodeBinding& b) { return b.unresolved; },
};

using TriggerOmitFn = bool (*)(const zmp::ScriptTrigger&, const std::set<std::uint32_t>&);
constexpr std::array<TriggerOmitFn, 2> kTriggerOmitRule = {
    [](const zmp::ScriptTrigger&, const std::set<std::uint32_t>&) { return false; },
    [](const zmp::ScriptTrigger& t, const std::set<std::uint32_t>& omitted) {
      for (std::size_t i = 0; i < t.Pairs(); ++i) {
        const zmp::ScriptPair p = t.Pair(static_cast<std::int64_t>(i));
        if (omitted.contains(p.Left) || omitted.contains(p.Right)) return true;
      }
      return false;
    },
};

using UnitFn = std::optional<sim::EntityID> (*)(std::uint32_t, const ScriptRefs&);
constexpr std::array<UnitFn, 2> kUnitRule = {resolveUnit, resolveKES2Unit};

using LateFn = bool (*)(std::uint32_t type, std::uint32_t value, const Profile&);
constexpr std::array<LateFn, 2> kLateRule = {
    [](std::uint32_t, std::uint32_t, const Profile&) { return false; },
    [](std::uint32_t type, std::uint32_t value, const Profile& p) {
      return (type == 2 || type == 3 || type == 4) && value >= p.LateLow && value <= p.LateHigh;
    },
};

std::size_t row(std::uint8_t rule) {
  return rule == 1 ? 1 : 0;
}

template <typename Record>
void copyBinding(Record& r, const NodeBinding& b) {
  r.Unit = b.Unit;
  r.Unit2 = b.Unit2;
  r.HasUnit = b.HasUnit;
  r.HasUnit2 = b.HasUnit2;
  r.Group = b.Group;
  r.HasGroup = b.HasGroup;
  r.Player = b.Player;
  r.HasPlayer = b.HasPlayer;
  r.Item = b.Item;
  r.HasItem = b.HasItem;
  r.Structure = b.Structure;
  r.HasStructure = b.HasStructure;
}

// The program's own nodes that act on a unit must name one.
std::optional<Error> vellmarkNodeNamesUnit(const zmp::ScriptNode& n, const NodeBinding& b,
                                           bool condition) {
  const std::uint32_t needs = condition ? kHealthBelow : kSetUndying;
  if (n.Opcode != needs || b.unitSlots > 0) return std::nullopt;
  return gofmt::errorf("mapload: script node %d (%s) names no unit", n.ID,
                       ScriptOperationNameIn(0, condition, n.Opcode));
}

std::optional<Error> compileActions(Compile& c, const zmp::Script& s) {
  std::int32_t slot = -1;
  for (const zmp::ScriptNode& n : s.Actions) {
    BoundNode bound;
    const bool binds = n.Opcode != kBuildTimeDrop || kDropBinds[row(c.profile.Drops)];
    if (binds) bound = bindScriptParams(c.refs, n, c.report, false, c.profile);
    if (n.Opcode >= kBuildTimeDrop) {
      c.dead.insert(n.ID);
      if (n.Opcode == kBuildTimeDrop) {
        kDropRule[row(c.profile.Drops)](n, bound.args, c.report);
      } else {
        c.report.DiscardedActions.push_back(n.Opcode);
      }
      continue;
    }
    if (auto err = vellmarkNodeNamesUnit(n, bound.binding, false)) return err;
    ++slot;
    if (kOmitRule[row(c.profile.Omit)](c.refs, bound.binding)) {
      (kOmittedIsDead[row(c.profile.OmittedActions)] ? c.dead : c.aliased).insert(n.ID);
      c.report.OmittedActions.push_back(n.ID);
      continue;
    }
    const auto index = static_cast<std::int32_t>(c.instants.size());
    c.actionOf[n.ID] = index;
    if (c.profile.Extended && n.Opcode == kMessage && bound.args[1] == 1) {
      auto& d = c.report.Dialogues;
      auto it = std::find(d.begin(), d.end(), n.Label);
      if (it == d.end()) it = d.insert(d.end(), n.Label);
      c.dialogueEvents[index] = kDialogueEvent + static_cast<std::int32_t>(it - d.begin());
    }
    sim::ScriptInstant in;
    in.Slot = c.profile.InstantSlots ? slot : 0;
    in.Op = static_cast<std::int32_t>(n.Opcode);
    in.Args = bound.args;
    copyBinding(in, bound.binding);
    in.LateGroup = bound.binding.LateGroup;
    c.instants.push_back(in);
  }
  return std::nullopt;
}

std::optional<Error> compileChecks(Compile& c, const zmp::Script& s) {
  for (const zmp::ScriptNode& n : s.Conditions) {
    BoundNode bound;
    bool omittable = true;
    if (n.Opcode == kBuildTimeDrop && !kConstBinds[row(c.profile.Consts)]) {
      bound.args[0] = static_cast<std::int32_t>(n.Value[0]);
      omittable = false;
    } else {
      bound = bindScriptParams(c.refs, n, c.report, true, c.profile);
    }
    if (c.profile.AliveHeldBody && n.Opcode == kUnitState) {
      bound.args[1] = bound.binding.HasUnit && c.refs.ZeroHealthBodies.contains(bound.binding.Unit);
    }
    if (auto err = vellmarkNodeNamesUnit(n, bound.binding, true)) return err;
    if (omittable && kOmitRule[row(c.profile.Omit)](c.refs, bound.binding)) {
      c.report.OmittedChecks.push_back(n.ID);
      c.omittedChecks.insert(n.ID);
      continue;
    }
    const auto index = static_cast<std::int32_t>(c.checks.size());
    c.checkOf[n.ID] = index;
    sim::ScriptCheck k;
    k.Op = static_cast<std::int32_t>(n.Opcode);
    k.Register = index;
    k.Args = bound.args;
    copyBinding(k, bound.binding);
    k.Player2 = bound.binding.Player2;
    k.HasPlayer2 = bound.binding.HasPlayer2;
    k.Late = bound.binding.lateRefs > 0;
    c.checks.push_back(k);
  }
  return std::nullopt;
}

// A check id that names no kept check: the program reads check 0 (register -1 when extended).
std::int32_t checkIndex(Compile& c, int trigger, std::uint32_t id, std::int32_t missing) {
  const auto it = c.checkOf.find(id);
  if (it != c.checkOf.end()) return it->second;
  if (id != 0) c.report.Dangling.push_back({trigger, true, id});
  return missing;
}

void raise(Compile& c, int latch, std::int32_t instant) {
  const sim::ScriptInstant& in = c.instants[static_cast<std::size_t>(instant)];
  if (in.Op != static_cast<std::int32_t>(kMessage)) return;
  const auto d = c.dialogueEvents.find(instant);
  c.report.Raises.push_back({latch, d != c.dialogueEvents.end() ? d->second : in.Args[0]});
}

sim::ScriptTrigger extendedTrigger(Compile& c, const zmp::ScriptTrigger& t, int l) {
  sim::ScriptTrigger out = sim::emptyTrigger();
  out.Once = t.Once != 0;
  out.Latch = l;
  for (std::size_t i = 0; i < t.Pairs(); ++i) {
    const zmp::ScriptPair p = t.Pair(static_cast<std::int64_t>(i));
    out.Conditions.push_back({checkIndex(c, l, p.Left, -1), checkIndex(c, l, p.Right, -1),
                              static_cast<std::int32_t>(p.Cmp), true,
                              t.GroupOf(static_cast<std::int64_t>(i))});
  }
  for (std::uint32_t id : t.Acts) {
    if (c.dead.contains(id)) continue;
    const auto it = c.actionOf.find(id);
    if (it == c.actionOf.end()) {
      c.report.Dangling.push_back({l, false, id});
      continue;
    }
    raise(c, l, it->second);
    out.Actions.push_back(it->second);
  }
  return out;
}

std::optional<Error> compileTriggers(Compile& c, const zmp::Script& s) {
  for (std::size_t ti = 0; ti < s.Triggers.size(); ++ti) {
    const zmp::ScriptTrigger& t = s.Triggers[ti];
    const int l = static_cast<int>(ti);
    if (kTriggerOmitRule[row(c.profile.TriggerOmit)](t, c.omittedChecks)) {
      c.report.OmittedTriggers.push_back(l);
      continue;
    }
    if (c.profile.Extended) {
      c.triggers.push_back(extendedTrigger(c, t, l));
      continue;
    }
    constexpr std::size_t kPairs = 3;
    constexpr std::size_t kActs = 4;
    if (t.Pairs() > kPairs || t.Acts.size() > kActs) {
      return gofmt::errorf(
          "mapload: trigger %d holds %d pairs and %d actions, past the record's "
          "%d and %d",
          l, t.Pairs(), t.Acts.size(), kPairs, kActs);
    }
    if (t.Left.empty() || t.Left[0] == 0) {
      c.report.DroppedTriggers.push_back(l);
      continue;
    }
    sim::ScriptTrigger out = sim::emptyTrigger();
    out.Once = t.Once != 0;
    out.Latch = l;
    for (std::size_t m = 0; m < kPairs; ++m) {
      const zmp::ScriptPair p = t.Pair(static_cast<std::int64_t>(m));
      if (p.Left == 0 || p.Right == 0) continue;
      out.Pairs[m] = {checkIndex(c, l, p.Left, 0), checkIndex(c, l, p.Right, 0),
                      static_cast<std::int32_t>(p.Cmp), true, 0};
    }
    for (std::size_t m = 0; m < kActs; ++m) {
      const std::uint32_t id = t.Act(static_cast<std::int64_t>(m));
      if (id == 0 || c.dead.contains(id) || c.instants.empty()) continue;
      const auto it = c.actionOf.find(id);
      std::int32_t instant = 0;
      if (it != c.actionOf.end()) {
        instant = it->second;
      } else if (!c.aliased.contains(id)) {
        // Kept as the records have it: the slot runs instant 0. The report names the id.
        c.report.Dangling.push_back({l, false, id});
      }
      if (it != c.actionOf.end() || c.aliased.contains(id)) raise(c, l, instant);
      out.Instants[m] = instant;
    }
    c.triggers.push_back(std::move(out));
  }
  return std::nullopt;
}

}  // namespace

CompiledScript compileScriptFrom(const ScriptRefs& refs, const zmp::Script& s,
                                 sim::ScriptDialect dialect) {
  CompiledScript out;
  const Profile profile = scriptprofile::For(dialect, s.Extended);
  if (kEmptyRule[row(profile.Empty)](s)) return out;
  Compile c{refs, profile, out.report};
  if (auto err = compileActions(c, s)) {
    out.error = std::move(err);
    return out;
  }
  if (auto err = compileChecks(c, s)) {
    out.error = std::move(err);
    return out;
  }
  if (auto err = compileTriggers(c, s)) {
    out.error = std::move(err);
    return out;
  }
  if (s.Extended) {
    out.report.ActionOf = c.actionOf;
    out.report.CheckOf = c.checkOf;
  }
  Result<sim::ScriptRef> program =
      s.Extended ? sim::NewExtendedScript(dialect, static_cast<std::uint32_t>(s.Variables),
                                          std::move(c.checks), std::move(c.instants),
                                          std::move(c.triggers))
      : dialect == 1
          ? sim::NewKES2Script(std::move(c.checks), std::move(c.instants), std::move(c.triggers))
          : sim::NewScript(std::move(c.checks), std::move(c.instants), std::move(c.triggers));
  if (!program) {
    out.error = gofmt::errorf("mapload: compiling the map's script: %w", program.error());
    return out;
  }
  out.program = std::move(*program);
  return out;
}

namespace {

CompiledScript compileMap(const zmp::Map* map, const ScriptRefs& refs, sim::ScriptDialect d) {
  if (map == nullptr) return {};
  auto script = map->Script();
  if (!script) return {.error = script.error()};
  return compileScriptFrom(refs, *script, d);
}

}  // namespace

std::string_view String(ScriptRefKind kind) {
  switch (kind) {
    case 1:
      return "structure";
    case 2:
      return "group";
    case 3:
      return "player";
    default:
      return "unit";
  }
}

bool ScriptReport::Empty() const {
  return OmittedTriggers.empty() && OmittedActions.empty() && OmittedChecks.empty() &&
         PackedCoordinates.empty() && DropCells.empty() && DroppedTriggers.empty() &&
         DiscardedActions.empty() && Unresolved.empty() && Raises.empty() && Dangling.empty();
}

std::optional<sim::EntityID> resolveUnit(std::uint32_t v, const ScriptRefs& refs) {
  if (v < 10001) {
    const auto it = refs.Units.find(static_cast<std::uint16_t>(v));
    if (it == refs.Units.end()) return std::nullopt;
    return it->second;
  }
  if (v > 11000) return std::nullopt;
  if (v == 10001 && refs.HasHero) return refs.Hero;
  if (v == 10002 && refs.HasCompanion) return refs.Companion;
  const auto it = refs.Roles.find(v);
  if (it == refs.Roles.end()) return std::nullopt;
  return it->second;
}

std::optional<sim::EntityID> resolveKES2Unit(std::uint32_t v, const ScriptRefs& refs) {
  if (v <= 65535) {
    const auto it = refs.Units.find(static_cast<std::uint16_t>(v));
    if (it != refs.Units.end()) return it->second;
  }
  if (v == 10001 && refs.HasHero) return refs.Hero;
  if (v == 10002 && refs.HasCompanion) return refs.Companion;
  const auto it = refs.Roles.find(v);
  if (it == refs.Roles.end()) return std::nullopt;
  return it->second;
}

BoundNode bindScriptParams(const ScriptRefs& refs, const zmp::ScriptNode& node,
                           ScriptReport& report, bool condition, const Profile& profile) {
  BoundNode out;
  NodeBinding& b = out.binding;
  std::size_t argc = 0;
  auto entry = [&](ScriptRefKind kind, std::uint32_t v) {
    return ScriptUnresolved{condition, kind, node.ID, node.Opcode, v};
  };
  for (std::size_t i = 0; i < 10; ++i) {
    std::uint32_t type = node.Type[i];
    const std::uint32_t v = node.Value[i];
    if (type == 0 && profile.UntypedAsInt) type = 1;
    switch (type) {
      case 0:
        continue;
      case 1:
      case 5:
      case 6:
      case 7:
        if (argc < out.args.size()) out.args[argc++] = static_cast<std::int32_t>(v);
        continue;
      default:
        break;
    }
    if (kLateRule[row(profile.Late)](type, v, profile)) {
      ++b.lateRefs;
      report.Late.push_back(entry(type == 2 ? 2 : type == 3 ? 3 : 0, v));
      if (type == 3) {
        ++b.playerSlots;
      } else if (type == 4) {
        ++b.unitSlots;
      } else {
        b.groupTaken = true;
        b.LateGroup = true;
      }
      continue;
    }
    switch (type) {
      case 2:
        if (!b.groupTaken) {
          b.Group = v;
          b.HasGroup = true;
          b.groupTaken = true;
        }
        break;
      case 3:
        if (b.playerSlots == 0) {
          b.Player = v;
          b.HasPlayer = true;
        } else if (b.playerSlots == 1) {
          b.Player2 = v;
          b.HasPlayer2 = true;
        }
        ++b.playerSlots;
        break;
      case 4: {
        const std::optional<sim::EntityID> u = kUnitRule[row(profile.Units)](v, refs);
        if (!u) {
          b.unresolved = true;
          if (v >= 10001 && v <= 11000) b.roleUnresolved = true;
          report.Unresolved.push_back(entry(0, v));
        }
        if (b.unitSlots == 0) {
          b.Unit = u.value_or(0);
          b.HasUnit = u.has_value();
        } else if (b.unitSlots == 1) {
          b.Unit2 = u.value_or(0);
          b.HasUnit2 = u.has_value();
        }
        ++b.unitSlots;
        break;
      }
      case 8:
        if (!b.HasItem) {
          b.Item = static_cast<std::uint16_t>((v + kItemBase) & 0xFFFF);
          b.HasItem = true;
        }
        break;
      case 9:
        if (!b.HasStructure) {
          const auto it = refs.Structures.find(static_cast<std::uint16_t>(v & 0xFFFF));
          if (it == refs.Structures.end()) {
            b.unresolved = true;
            report.Unresolved.push_back(entry(1, v));
          } else {
            b.Structure = it->second;
            b.HasStructure = true;
          }
        }
        break;
      default:
        break;
    }
  }
  return out;
}

CompiledScript CompileScript(const zmp::Map* map, const ScriptRefs& refs) {
  return compileMap(map, refs, 0);
}

CompiledScript CompileKES2Script(const zmp::Map* map, ScriptRefs refs) {
  if (map == nullptr) return {};
  refs.ZeroHealthBodies.clear();
  for (const zmp::Unit& u : map->Units) {
    const auto it = refs.Units.find(u.UnitID);
    if (it != refs.Units.end() && u.HasCurrentHP && u.CurrentHP == 0) {
      refs.ZeroHealthBodies.insert(it->second);
    }
  }
  return compileMap(map, refs, 1);
}

std::optional<std::map<std::uint16_t, sim::EntityID>> ScriptUnits(
    const zmp::Map* map, std::span<const PartyMember> party) {
  if (map == nullptr && party.empty()) return std::nullopt;
  std::map<std::uint16_t, sim::EntityID> units;
  std::map<std::uint16_t, std::uint32_t> owner;
  const std::size_t map_units = map != nullptr ? map->Units.size() : 0;
  for (std::size_t i = 0; i < map_units; ++i) {
    const zmp::Unit& u = map->Units[i];
    const auto seen = owner.find(u.UnitID);
    // Among units sharing an id the highest owner wins; on equal owners the later unit.
    if (seen != owner.end() && u.Owner < seen->second) continue;
    units[u.UnitID] = static_cast<sim::EntityID>(i);
    owner[u.UnitID] = u.Owner;
  }
  for (std::size_t i = 0; i < party.size(); ++i) {
    const auto& saved = party[i].Saved;
    if (!saved || saved->MapUnitID == 0) continue;
    units[saved->MapUnitID] = static_cast<sim::EntityID>(map_units + i);
  }
  return units;
}

}  // namespace vellmark::mapload
