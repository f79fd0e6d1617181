// The play world: a synthetic mission world built from a scenario's description, the unit
// references steps name units by, and the traced tick with its census of unrunnable arms.
#include <charconv>
#include <limits>

#include "game/headless.h"
#include "gofmt/gofmt.h"
#include "sim/actors.h"
#include "sim/byteform.h"
#include "sim/groups.h"
#include "sim/lifestate.h"
#include "sim/tick.h"
#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

constexpr std::uint32_t kRelationSlots = 50;
constexpr std::int64_t kScriptIDs = 65536;

Error wantForm(std::string_view ref) {
  return Error(gofmt::sprintf("unit %q: want uNN, pN or eNN", std::string(ref)));
}

// The decimal number after a reference's letter, or the reference's refusal.
Result<std::int64_t> refNumber(std::string_view ref, std::string_view rest) {
  std::int64_t n = 0;
  const char* end = rest.data() + rest.size();
  auto [p, ec] = std::from_chars(rest.data(), end, n);
  if (ec != std::errc() || p != end || n < 0) {
    return errs::fail(gofmt::sprintf("unit %q: %q is not a non-negative number", std::string(ref),
                                     std::string(rest)));
  }
  return n;
}

}  // namespace

Result<HeadlessRef> headlessRefParts(std::string_view ref) {
  std::string_view t = unitext::trimSpace(ref);
  if (t.size() <= 1 || (t[0] != 'u' && t[0] != 'p' && t[0] != 'e')) {
    return errs::fail(wantForm(ref));
  }
  VM_TRY(std::int64_t n, refNumber(ref, t.substr(1)));
  if (t[0] == 'u' && n >= kScriptIDs) {
    return errs::fail(gofmt::sprintf("unit %q: script id out of range", std::string(ref)));
  }
  return HeadlessRef{t[0], n};
}

Result<sim::EntityID> PlayWorld::Resolve(std::string_view ref) const {
  std::string_view t = unitext::trimSpace(ref);
  if (t.size() <= 1) return errs::fail(wantForm(ref));
  VM_TRY(std::int64_t n, refNumber(ref, t.substr(1)));
  switch (t[0]) {
    case 'e':
      if (n > std::numeric_limits<sim::EntityID>::max()) {
        return errs::fail(gofmt::sprintf("unit %q: identity out of range", std::string(ref)));
      }
      return static_cast<sim::EntityID>(n);
    case 'p':
      if (static_cast<std::uint64_t>(n) >= Party.size()) {
        return errs::fail(
            gofmt::sprintf("unit %q: the party has %d member(s)", std::string(ref), Party.size()));
      }
      return Party[static_cast<std::size_t>(n)];
    case 'u':
      break;
    default:
      return errs::fail(wantForm(ref));
  }
  if (n >= kScriptIDs) {
    return errs::fail(gofmt::sprintf("unit %q: script id out of range", std::string(ref)));
  }
  auto it = Script.find(static_cast<std::uint16_t>(n));
  if (it == Script.end()) {
    return errs::fail(
        gofmt::sprintf("unit %q: this map's script names no unit %d", std::string(ref), n));
  }
  return it->second;
}

std::map<sim::EntityID, std::string> PlayWorld::refNames() const {
  std::map<sim::EntityID, std::string> names;
  for (const auto& [id, entity] : Script) names[entity] = gofmt::sprintf("u%d", id);
  for (std::size_t i = 0; i < Party.size(); ++i) names[Party[i]] = gofmt::sprintf("p%d", i);
  return names;
}

std::uint32_t PlayWorld::registryGroupOrPlaced(const sim::Entity& e) const {
  for (const sim::SavedGroup& g : sim::SavedGroups(World).Groups) {
    for (const sim::SavedGroupMember& m : g.Members) {
      if (m.Bound && m.Entity == e.ID) return g.Selector;
    }
  }
  return e.Group;
}

Status PlayWorld::StepTraced(const std::vector<sim::Command>& commands) {
  sim::ScriptTrace trace;
  VM_CHECK(sim::stepWorld(World, commands, &trace, nullptr, nullptr));
  // The census of script arms this build reached but could not run.
  for (const sim::ScriptFiring& f : trace.Firings) {
    for (const sim::ScriptInstantRun& r : f.Instants) {
      if (!r.Supported) ++Instants[r.Op];
    }
  }
  for (const sim::ScriptSilentCheck& c : trace.Silent) {
    ++(c.Why == 0 ? Checks : Unresolved)[c.Op];
  }
  sampleAnnouncements();
  return {};
}

HeadlessStartTable PlayWorld::startTable() const {
  HeadlessStartTable t;
  for (const sim::Entity& e : World.EntityView()) t[e.ID] = sim::Living(e);
  return t;
}

std::pair<std::int64_t, std::int64_t> headlessCounts(const PlayWorld& pw,
                                                     const HeadlessStartTable& start) {
  std::int64_t alive = 0;
  std::int64_t fallen = 0;
  for (const sim::Entity& e : pw.World.EntityView()) {
    if (sim::Living(e)) {
      ++alive;
    } else if (auto it = start.find(e.ID); it != start.end() && it->second) {
      ++fallen;
    }
  }
  return {alive, fallen};
}

std::int64_t unsupportedArms(const sim::World& w) {
  return w.script ? static_cast<std::int64_t>(w.script->Unsupported().size()) : 0;
}

std::string headlessOutcomeName(std::uint8_t outcome) {
  if (outcome == 1) return "won";
  if (outcome == 2) return "lost";
  return "undecided";
}

HeadlessWorldState PlayWorld::worldState(const HeadlessStartTable& start, bool report) const {
  HeadlessWorldState s;
  std::tie(s.Alive, s.Fallen) = headlessCounts(*this, start);
  s.Tick = World.Tick();
  s.Outcome = headlessOutcomeName(World.outcome);
  s.Unsupported = unsupportedArms(World);
  s.ReachedUnsupported = censusTotal();
  s.Hash = sim::Hash(World);
  if (!report) return s;
  s.Census = rows();
  s.Announcements = announced;
  const auto names = refNames();
  for (const sim::Entity& e : World.Entities()) {
    auto it = names.find(e.ID);
    s.Units.push_back({.Ref = it == names.end() ? "" : it->second,
                       .Entity = e.ID,
                       .X = e.X,
                       .Y = e.Y,
                       .HP = e.HP,
                       .MaxHP = e.MaxHP,
                       .Owner = e.Owner,
                       .Group = registryGroupOrPlaced(e)});
  }
  return s;
}

std::int64_t PlayWorld::censusTotal() const {
  std::int64_t total = 0;
  for (const auto& [op, n] : Instants) total += n;
  for (const auto& [op, n] : Checks) total += n;
  return total;
}

std::vector<HeadlessGapCount> PlayWorld::rows() const {
  std::vector<HeadlessGapCount> out;
  for (const auto& [op, n] : Instants) out.push_back({"instant", op, n});
  for (const auto& [op, n] : Checks) out.push_back({"check", op, n});
  for (const auto& [op, n] : Unresolved) out.push_back({"unresolved", op, n});
  return out;
}

Result<PlayWorld> BuildWorld(const std::optional<HeadlessWorldSpec>& spec) {
  VM_CHECK(validateWorld(spec));
  PlayWorld pw;
  std::vector<sim::Entity> units;
  std::map<std::int64_t, sim::EntityID> party;
  std::int64_t largest = -1;
  for (std::size_t i = 0; i < spec->Units.size(); ++i) {
    const HeadlessUnitSpec& u = spec->Units[i];
    sim::ActorDefinition d;
    d.HP = u.HP;
    d.MaxHP = u.MaxHP > 0 ? u.MaxHP : u.HP;
    d.Combat.DamageBase = u.Damage;
    d.ScanRange = u.ScanRange;
    d.AlwaysHits = u.AlwaysHits;
    d.Mana = u.Mana;
    d.MaxMana = u.MaxMana;
    d.Mind = u.Mind;
    for (std::uint32_t k : u.KnownSpells) {
      if (k < 32) d.KnownSpells |= std::uint32_t{1} << k;
    }
    d.AutoSpell = u.Autocast;
    d.RotationSpeed = u.RotationSpeed;
    const auto id = static_cast<sim::EntityID>(i);
    units.push_back(sim::NewActor(
        d, sim::ActorPlacement{.ID = id, .X = u.X, .Y = u.Y, .Owner = u.Owner, .Group = u.Group}));
    VM_TRY(HeadlessRef ref, headlessRefParts(u.Ref));
    if (ref.Form == 'p') {
      party[ref.Number] = id;
      largest = std::max(largest, ref.Number);
    } else if (ref.Form == 'u') {
      pw.Script[static_cast<std::uint16_t>(ref.Number)] = id;
    }
  }
  for (std::int64_t slot = 0; slot <= largest; ++slot) {
    auto it = party.find(slot);
    if (it == party.end()) {
      return errs::fail(gofmt::sprintf("world declares p%d but no p%d", largest, slot));
    }
    pw.Party.push_back(it->second);
  }
  std::vector<std::uint8_t> relations;
  for (const auto& [a, b] : spec->Hostile) {
    if (a == 0 || b == 0 || a >= kRelationSlots || b >= kRelationSlots) continue;
    if (relations.empty()) relations.assign(kRelationSlots * kRelationSlots, 0);
    relations[a * kRelationSlots + b] = 1;
  }
  std::vector<sim::SpellRule> spells;
  for (const HeadlessSpellSpec& r : spec->Spells) {
    const std::string arm = unitext::lower(unitext::trimSpace(r.Arm));
    spells.push_back(sim::SpellRule{.ID = r.ID,
                                    .ManaCost = r.ManaCost,
                                    .DamageMin = r.DamageMin,
                                    .DamageMax = r.DamageMax,
                                    .School = r.School,
                                    .MaxRange = r.MaxRange,
                                    .TargetsUnit = r.TargetsUnit,
                                    .Damaging = arm == "damage",
                                    .Restorative = arm == "heal",
                                    .Area = r.Area,
                                    .AreaDuration = r.AreaDuration});
  }
  VM_TRY(pw.World, sim::NewStockedSpelledWorld(spec->Seed, spec->Width, spec->Height, 0, units,
                                               nullptr, sim::Terrain{}, std::move(relations), {},
                                               {}, std::move(spells)));
  return pw;
}

}  // namespace vellmark::game
