// The mission-stage run: each step on the play world, then one JSON event on the event writer
// and one text line (more on report steps) on the line writer; the first failing step ends it.
#include <nlohmann/json.hpp>

#include "game/headless.h"
#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/headlessops.h"
#include "sim/lifestate.h"
#include "sim/tick.h"
#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

using Json = nlohmann::ordered_json;

std::string norm(std::string_view s) {
  return unitext::lower(unitext::trimSpace(s));
}

// The test an outcome word makes of the world's outcome; the word was validated when read.
bool outcomeWanted(std::string_view word, std::uint8_t outcome) {
  const std::string w = norm(word);
  if (w == "won") return outcome == 1;
  if (w == "lost") return outcome == 2;
  if (w == "undecided") return outcome == 0;
  return outcome != 0;
}

Json worldJSON(const HeadlessWorldState& s) {
  Json j;
  j["tick"] = s.Tick;
  j["outcome"] = s.Outcome;
  j["alive"] = s.Alive;
  j["fallen"] = s.Fallen;
  j["unsupported"] = s.Unsupported;
  j["reached_unsupported"] = s.ReachedUnsupported;
  j["hash"] = s.Hash;
  if (!s.Census.empty()) {
    Json rows = Json::array();
    for (const HeadlessGapCount& c : s.Census) {
      rows.push_back(Json{{"kind", c.Kind}, {"op", c.Op}, {"times", c.Times}});
    }
    j["census"] = rows;
  }
  if (!s.Units.empty()) {
    Json units = Json::array();
    for (const HeadlessUnitState& u : s.Units) {
      units.push_back(Json{{"ref", u.Ref},
                           {"entity", u.Entity},
                           {"x", u.X},
                           {"y", u.Y},
                           {"hp", u.HP},
                           {"max_hp", u.MaxHP},
                           {"owner", u.Owner},
                           {"group", u.Group}});
    }
    j["units"] = units;
  }
  if (!s.Announcements.empty()) {
    Json list = Json::array();
    for (const HeadlessAnnouncement& a : s.Announcements) {
      Json one{{"message", a.Message}, {"tick", a.Tick}};
      if (a.Reserved) one["reserved"] = true;
      one["shipped"] = a.Shipped;
      one["shown"] = a.Shown;
      if (!a.Parts.empty()) one["parts"] = a.Parts;
      list.push_back(std::move(one));
    }
    j["announcements"] = list;
  }
  return j;
}

bool within(const HeadlessCell& c, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = std::abs(std::int64_t{x} - c.X);
  const std::int64_t dy = std::abs(std::int64_t{y} - c.Y);
  return std::max(dx, dy) <= c.Radius;
}

std::string numbers(const std::vector<std::int32_t>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += " ";
    out += std::to_string(list[i]);
  }
  return out + "]";
}

// Whether a wait condition holds now.
Result<bool> holds(const PlayWorld& pw, const HeadlessUntil& u) {
  if (!u.Outcome.empty()) return outcomeWanted(u.Outcome, pw.World.outcome);
  VM_TRY(sim::EntityID id, pw.Resolve(u.Unit));
  auto [e, found] = pw.World.Entity(id);
  if (u.Dead) return (!found || !sim::Living(e)) == *u.Dead;
  return found && within(*u.Within, e.X, e.Y);
}

Result<std::string> waitUntil(PlayWorld& pw, const HeadlessStep& step) {
  const HeadlessUntil& u = *step.Until;
  const std::int64_t limit = step.Ticks != 0 ? step.Ticks : kHeadlessTickBudget;
  const std::string text = u.String();
  for (std::int64_t i = 0;; ++i) {
    VM_TRY(bool ok, holds(pw, u));
    if (ok) return gofmt::sprintf("  %s after %d tick(s)", text, i);
    if (i >= limit) {
      return errs::fail(gofmt::sprintf("%s did not hold within %d tick(s)", text, limit));
    }
    if (pw.World.outcome != 0) {
      return errs::fail(gofmt::sprintf("%s did not hold; the mission was decided %s at tick %d",
                                       text, headlessOutcomeName(pw.World.outcome),
                                       pw.World.Tick()));
    }
    VM_CHECK(pw.StepTraced({}));
  }
}

Status checkUnit(const PlayWorld& pw, const HeadlessUnitAssertion& a, const std::string& ref) {
  VM_TRY(sim::EntityID id, pw.Resolve(ref));
  auto [e, found] = pw.World.Entity(id);
  const bool living = found && sim::Living(e);
  if (a.Alive && living != *a.Alive) {
    return errs::fail(gofmt::sprintf("unit %s alive = %v, want %v", ref, living, *a.Alive));
  }
  if (!found) {
    const bool more = a.X || a.Y || a.Within || a.HPAtLeast || a.HPAtMost || a.ManaAtLeast ||
                      a.ManaAtMost || a.Autocast || a.Owner || a.Group || !a.Carries.empty();
    if (more) return errs::fail(gofmt::sprintf("unit %s: the world holds no entity %d", ref, id));
    return {};
  }
  auto fail = [&](std::string_view what, std::int64_t got, std::string_view how,
                  std::int64_t want) -> Status {
    return errs::fail(gofmt::sprintf("unit %s %s = %d, want %s%d", ref, what, got, how, want));
  };
  if (a.X && e.X != *a.X) return fail("x", e.X, "", *a.X);
  if (a.Y && e.Y != *a.Y) return fail("y", e.Y, "", *a.Y);
  if (a.Within && !within(*a.Within, e.X, e.Y)) {
    return errs::fail(gofmt::sprintf("unit %s at (%d,%d) is not within %d of (%d,%d)", ref, e.X,
                                     e.Y, a.Within->Radius, a.Within->X, a.Within->Y));
  }
  if (a.HPAtLeast && e.HP < *a.HPAtLeast) return fail("hp", e.HP, "at least ", *a.HPAtLeast);
  if (a.HPAtMost && e.HP > *a.HPAtMost) return fail("hp", e.HP, "at most ", *a.HPAtMost);
  if (a.Owner && e.Owner != *a.Owner) return fail("owner", e.Owner, "", *a.Owner);
  const std::uint32_t group = pw.registryGroupOrPlaced(e);
  if (a.Group && group != *a.Group) return fail("group", group, "", *a.Group);
  if (a.ManaAtLeast && e.Mana < *a.ManaAtLeast) {
    return fail("mana", e.Mana, "at least ", *a.ManaAtLeast);
  }
  if (a.ManaAtMost && e.Mana > *a.ManaAtMost)
    return fail("mana", e.Mana, "at most ", *a.ManaAtMost);
  if (a.Autocast && e.AutoSpell != *a.Autocast) {
    return fail("autocast", e.AutoSpell, "", *a.Autocast);
  }
  if (a.Carries.empty()) return {};
  auto [stacks, held] = sim::CarriedStacks(pw.World, id);
  if (!held) {
    return errs::fail(
        gofmt::sprintf("unit %s: the world holds no container for entity %d", ref, id));
  }
  for (const HeadlessCarry& c : a.Carries) {
    std::uint64_t sum = 0;
    for (const sim::ItemStack& s : stacks) {
      if (s.Item.Code == c.Code) sum += s.Count;
    }
    if (c.Absent && sum != 0) {
      return errs::fail(gofmt::sprintf("unit %s carries %d of item code %d (%#04x), want none", ref,
                                       sum, c.Code, c.Code));
    }
    if (c.Count && sum != *c.Count) {
      return errs::fail(gofmt::sprintf("unit %s carries %d of item code %d (%#04x), want %d", ref,
                                       sum, c.Code, c.Code, *c.Count));
    }
    if (!c.Absent && !c.Count && sum == 0) {
      return errs::fail(
          gofmt::sprintf("unit %s carries no item code %d (%#04x)", ref, c.Code, c.Code));
    }
  }
  return {};
}

Status checkWorld(const PlayWorld& pw, const HeadlessWorldAssertion& a,
                  const HeadlessStartTable& start) {
  const sim::World& w = pw.World;
  if (!a.Outcome.empty() && !outcomeWanted(a.Outcome, w.outcome)) {
    return errs::fail(
        gofmt::sprintf("outcome = %s, want %s", headlessOutcomeName(w.outcome), a.Outcome));
  }
  if (a.TickAtLeast && w.Tick() < *a.TickAtLeast) {
    return errs::fail(gofmt::sprintf("tick = %d, want at least %d", w.Tick(), *a.TickAtLeast));
  }
  if (a.TickAtMost && w.Tick() > *a.TickAtMost) {
    return errs::fail(gofmt::sprintf("tick = %d, want at most %d", w.Tick(), *a.TickAtMost));
  }
  const std::int64_t unsupported = unsupportedArms(w);
  if (a.UnsupportedAtMost && unsupported > *a.UnsupportedAtMost) {
    return errs::fail(gofmt::sprintf("script has %d arm(s) this build cannot run, want at most %d",
                                     unsupported, *a.UnsupportedAtMost));
  }
  if (a.ReachedUnsupportedAtMost && pw.censusTotal() > *a.ReachedUnsupportedAtMost) {
    return errs::fail(
        gofmt::sprintf("the drive reached %d unrunnable script arm(s), want at most %d",
                       pw.censusTotal(), *a.ReachedUnsupportedAtMost));
  }
  auto [alive, fallen] = headlessCounts(pw, start);
  if (a.AliveAtLeast && alive < *a.AliveAtLeast) {
    return errs::fail(gofmt::sprintf("alive = %d, want at least %d", alive, *a.AliveAtLeast));
  }
  if (a.FallenAtMost && fallen > *a.FallenAtMost) {
    return errs::fail(gofmt::sprintf("fallen = %d, want at most %d", fallen, *a.FallenAtMost));
  }
  for (std::int32_t l : a.Latched) {
    if (!sim::ScriptLatched(w, l)) return errs::fail(gofmt::sprintf("latch %d is not set", l));
  }
  for (std::int32_t l : a.NotLatched) {
    if (sim::ScriptLatched(w, l)) return errs::fail(gofmt::sprintf("latch %d is set", l));
  }
  if (!a.Announced.empty()) {
    std::vector<std::int32_t> raised;
    for (const HeadlessAnnouncement& r : pw.announced) raised.push_back(r.Message);
    if (raised != a.Announced) {
      return errs::fail(gofmt::sprintf("the drive raised announcements %s, want %s",
                                       numbers(raised), numbers(a.Announced)));
    }
  }
  return {};
}

bool sackAt(const sim::World& w, std::int32_t x, std::int32_t y) {
  for (const sim::Sack& s : w.sacks) {
    if (s.X == x && s.Y == y) return true;
  }
  return false;
}

Status pickUp(PlayWorld& pw, sim::EntityID id, std::int32_t x, std::int32_t y) {
  if (!sackAt(pw.World, x, y)) {
    return errs::fail(gofmt::sprintf("pick_item: (%d,%d) holds no sack", x, y));
  }
  VM_CHECK(pw.StepTraced({sim::Command{.Kind = 3, .Entity = id, .X = x, .Y = y, .Group = 1}}));
  for (std::int64_t i = 0;; ++i) {
    auto [e, found] = pw.World.Entity(id);
    if (!found || !sim::Alive(e) || e.OffMap) {
      return errs::fail(gofmt::sprintf("pick_item: entity %d stopped before (%d,%d)", id, x, y));
    }
    if (!sackAt(pw.World, x, y)) {
      return errs::fail(
          gofmt::sprintf("pick_item: the sack at (%d,%d) went before entity %d arrived", x, y, id));
    }
    if (e.X == x && e.Y == y) {
      VM_TRY(const auto taken, sim::PickUpSackUnderfoot(pw.World, id, pw.documents));
      const sim::SackPickupOutcome result = taken.second;
      if (result == sim::kPickupTaken) return {};
      if (result == sim::kPickupNone || result == sim::kPickupRefused) {
        return errs::fail(
            gofmt::sprintf("pick_item: entity %d did not take the sack at (%d,%d)", id, x, y));
      }
    }
    if (i >= kHeadlessTickBudget) {
      return errs::fail(
          gofmt::sprintf("pick_item: entity %d did not reach (%d,%d) in %d ticks", id, x, y, i));
    }
    VM_CHECK(pw.StepTraced({}));
  }
}

// The one simulation command of an order step.
Result<sim::Command> orderCommand(const PlayWorld& pw, const HeadlessStep& s) {
  VM_TRY(sim::EntityID unit, pw.Resolve(s.Unit));
  const std::string order = norm(s.Order);
  sim::Command c{.Entity = unit};
  const std::int32_t x = s.X.value_or(0);
  const std::int32_t y = s.Y.value_or(0);
  const std::uint32_t spell = s.Spell.value_or(0);
  if (order == "attack" || order == "cast") {
    VM_TRY(sim::EntityID target, pw.Resolve(s.Target));
    c.Kind = order == "attack" ? 4 : 6;
    c.X = static_cast<std::int32_t>(target);
    if (order == "cast") c.Y = static_cast<std::int32_t>(spell);
  } else if (order == "move" || order == "patrol" || order == "march") {
    c.Kind = order == "move" ? 0 : order == "patrol" ? 8 : 9;
    c.X = x;
    c.Y = y;
  } else if (order == "autocast") {
    c.Kind = 11;
    c.X = static_cast<std::int32_t>(spell);
  } else if (order == "guard" || order == "stand") {
    c.Kind = 7;
    c.X = order == "guard" ? 1 : 3;
  } else {
    return errs::fail(gofmt::sprintf("unknown order %q", s.Order));
  }
  return c;
}

// Runs one step; answers its detail text.
Result<std::string> runPlayStep(PlayWorld& pw, const HeadlessStartTable& start,
                                const HeadlessStep& s) {
  const std::string command = s.CommandName();
  if (command == "heal" || command == "kill") {
    VM_TRY(sim::EntityID id, pw.Resolve(s.Unit));
    if (command == "heal") {
      VM_CHECK(sim::HeadlessHeal(pw.World, id));
    } else {
      VM_CHECK(sim::HeadlessKill(pw.World, id));
    }
    VM_CHECK(pw.StepTraced({}));
    return "  " + s.Unit;
  }
  if (command == "kill_player") {
    VM_TRY(std::int64_t killed, sim::HeadlessKillPlayer(pw.World, *s.Player));
    VM_CHECK(pw.StepTraced({}));
    return gofmt::sprintf("  player=%d killed=%d", *s.Player, killed);
  }
  if (command == "place") {
    VM_TRY(sim::EntityID id, pw.Resolve(s.Unit));
    VM_CHECK(sim::HeadlessPlace(pw.World, id, *s.X, *s.Y));
    VM_CHECK(pw.StepTraced({}));
    auto [e, found] = pw.World.Entity(id);
    return gofmt::sprintf("  %s near (%d,%d) at (%d,%d)", s.Unit, *s.X, *s.Y, found ? e.X : 0,
                          found ? e.Y : 0);
  }
  if (command == "order") {
    VM_TRY(sim::Command c, orderCommand(pw, s));
    VM_CHECK(pw.StepTraced({c}));
    return gofmt::sprintf("  %s %s", s.Unit, s.Order);
  }
  if (command == "pick_item") {
    VM_TRY(sim::EntityID id, pw.Resolve(s.Unit));
    VM_CHECK(pickUp(pw, id, *s.X, *s.Y));
    VM_CHECK(pw.StepTraced({}));
    return gofmt::sprintf("  %s <- (%d,%d)", s.Unit, *s.X, *s.Y);
  }
  if (command == "wait_ticks") {
    for (std::int64_t i = 0; i < s.Ticks && pw.World.outcome == 0; ++i) {
      VM_CHECK(pw.StepTraced({}));
    }
    return std::string();
  }
  if (command == "wait_until") return waitUntil(pw, s);
  if (command == "assert_unit") {
    VM_CHECK(checkUnit(pw, *s.Expect, s.Unit));
    return std::string();
  }
  if (command == "assert_world") {
    VM_CHECK(checkWorld(pw, *s.World, start));
    return std::string();
  }
  if (command == "report") return "  " + s.Name;
  return errs::fail(gofmt::sprintf("unknown command %q", s.Command));
}

}  // namespace

std::string HeadlessUntil::String() const {
  if (!Screen.empty()) return "screen " + Screen;
  if (!Control.empty()) return "control " + Control;
  if (Notice) return gofmt::sprintf("notice=%v", *Notice);
  if (!Outcome.empty()) return "outcome " + Outcome;
  if (Dead) return gofmt::sprintf("%s dead=%v", Unit, *Dead);
  const HeadlessCell c = Within.value_or(HeadlessCell{});
  return gofmt::sprintf("%s within %d of (%d,%d)", Unit, c.Radius, c.X, c.Y);
}

std::string headlessEscapeJSON(std::string_view compact) {
  std::string out;
  out.reserve(compact.size());
  for (char c : compact) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Status RunPlayScenario(PlayWorld& pw, std::ostream& out, std::ostream& err,
                       const HeadlessScenario& sc) {
  VM_CHECK(Validate(sc));
  if (sc.StageName() != "mission") {
    return errs::fail(gofmt::sprintf("play run: scenario is on stage %q", sc.StageName()));
  }
  const HeadlessStartTable start = pw.startTable();
  for (std::size_t i = 0; i < sc.Steps.size(); ++i) {
    const HeadlessStep& step = sc.Steps[i];
    const std::size_t n = i + 1;
    auto detail = runPlayStep(pw, start, step);
    if (!detail) {
      return errs::fail(gofmt::errorf("step %d (%s): %w", n, step.Command, detail.error()));
    }
    const std::string command = step.CommandName();
    const bool report = command == "report";
    const HeadlessWorldState state = pw.worldState(start, report);
    Json event;
    event["step"] = n;
    event["command"] = command;
    if (report && !step.Name.empty()) event["name"] = step.Name;
    event["world"] = worldJSON(state);
    out << headlessEscapeJSON(event.dump(-1, ' ', false, Json::error_handler_t::replace)) << '\n';
    out.flush();
    if (!out) {
      return errs::fail(gofmt::errorf("step %d output: %w", n, Error("the event writer failed")));
    }
    err << gofmt::sprintf(
        "[%d] %-12s tick=%d outcome=%s alive=%d fallen=%d unsupported=%d reached=%d "
        "hash=%016x%s\n",
        n, command, state.Tick, state.Outcome, state.Alive, state.Fallen, state.Unsupported,
        state.ReachedUnsupported, state.Hash, *detail);
    for (const HeadlessGapCount& c : state.Census) {
      err << gofmt::sprintf("    reached %-10s op %-3d %d time(s)\n", c.Kind, c.Op, c.Times);
    }
    for (const HeadlessUnitState& u : state.Units) {
      err << gofmt::sprintf("    %-6s entity=%d (%d,%d) hp=%d/%d slot=%d group=%d\n", u.Ref,
                            u.Entity, u.X, u.Y, u.HP, u.MaxHP, u.Owner, u.Group);
    }
  }
  return {};
}

Status RunHeadlessScenario(FrontEnd&, ui::App&, std::ostream&, std::ostream&,
                           const HeadlessScenario& sc) {
  VM_CHECK(Validate(sc));
  if (sc.StageName() != "frontend") {
    return errs::fail(gofmt::sprintf("front-end run: scenario is on stage %q", sc.StageName()));
  }
  return errs::fail(
      "front-end run: driving the front end without a window is not available in this build; "
      "mission-stage scenarios run");
}

}  // namespace vellmark::game
