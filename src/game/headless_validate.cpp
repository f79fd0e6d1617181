// Validation of a scenario when it is read: the top level, each step against the command
// catalogue, and the clause records the steps carry.
#include <algorithm>
#include <array>

#include "game/headless.h"
#include "gofmt/gofmt.h"
#include "unitext/unitext.h"

namespace vellmark::game {
namespace {

std::string norm(std::string_view s) {
  return unitext::lower(unitext::trimSpace(s));
}

// One command of the catalogue: the lowest version on each stage (0: not on that stage), the
// parameters it accepts and those it requires.
struct CommandSpec {
  std::string_view name;
  std::int64_t frontend = 0;
  std::int64_t mission = 0;
  std::vector<std::string_view> params;
  std::vector<std::string_view> required;
};

const std::vector<CommandSpec>& headlessCommands() {
  static const std::vector<CommandSpec> rows = {
      {"key", 1, 0, {"key"}, {"key"}},
      {"activate", 1, 0, {"target"}, {"target"}},
      {"select_control", 1, 0, {"target"}, {"target"}},
      {"open_menu", 1, 0, {"target"}, {"target"}},
      {"capture", 1, 0, {"name"}, {"name"}},
      {"frame", 10, 0, {"path", "scaled"}, {"path"}},
      {"select_member", 1, 0, {"id"}, {"id"}},
      {"save", 1, 0, {}, {}},
      {"save_open", 9, 0, {}, {}},
      {"save_edit", 9, 0, {"directory", "name", "target"}, {}},
      {"save_action", 9, 0, {"target"}, {"target"}},
      {"save_select", 9, 0, {"target"}, {"target"}},
      {"load", 1, 0, {"target"}, {"target"}},
      {"abort_game", 5, 0, {}, {}},
      {"assert_member", 1, 0, {"member"}, {"member"}},
      {"assert_state", 1, 0, {"state"}, {"state"}},
      {"wait_ticks", 1, 1, {"ticks"}, {"ticks"}},
      {"order", 0, 2, {"unit", "order", "target", "x", "y"}, {"unit", "order"}},
      {"assert_unit", 0, 2, {"unit", "expect"}, {"unit", "expect"}},
      {"assert_world", 0, 2, {"world"}, {"world"}},
      {"report", 0, 2, {"name"}, {"name"}},
      {"kill", 0, 6, {"unit"}, {"unit"}},
      {"kill_player", 0, 6, {"player"}, {"player"}},
      {"place", 0, 6, {"unit", "x", "y"}, {"unit", "x", "y"}},
      {"pick_item", 0, 6, {"unit", "x", "y"}, {"unit", "x", "y"}},
      {"heal", 0, 6, {"unit"}, {"unit"}},
      {"wait_until", 3, 2, {"until", "ticks"}, {"until"}},
      {"create_character", 3, 0, {"character"}, {"character"}},
      {"pointer", 4, 0, {"action", "at"}, {"action", "at"}},
      {"assert_inventory", 4, 0, {"inventory"}, {"inventory"}},
      {"assert_shop", 4, 0, {"shop"}, {"shop"}},
  };
  return rows;
}

std::int64_t lowestVersion(const CommandSpec& c, std::string_view stage) {
  if (stage == "frontend") return c.frontend;
  if (stage == "mission") return c.mission;
  return 0;
}

std::string commandStages(const CommandSpec& c) {
  std::vector<std::string> names;
  if (c.frontend > 0) names.push_back(gofmt::quote("frontend"));
  if (c.mission > 0) names.push_back(gofmt::quote("mission"));
  if (names.size() == 1) return "stage " + names[0];
  return "stages " + names[0] + " and " + names[1];
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

// The parameter keys a step carries.
std::vector<std::string> present(const HeadlessStep& s) {
  std::vector<std::string> keys;
  auto text = [&](std::string_view name, const std::string& v) {
    if (!v.empty()) keys.emplace_back(name);
  };
  auto given = [&](std::string_view name, bool g) {
    if (g) keys.emplace_back(name);
  };
  text("target", s.Target);
  text("key", s.Key);
  given("ticks", s.Ticks != 0);
  text("name", s.Name);
  text("id", s.ID);
  text("directory", s.Directory);
  text("path", s.Path);
  given("scaled", s.Scaled);
  text("unit", s.Unit);
  text("order", s.Order);
  given("x", s.X.has_value());
  given("y", s.Y.has_value());
  given("player", s.Player.has_value());
  given("character", s.Character.has_value());
  text("action", s.Action);
  given("at", s.At.has_value());
  given("member", s.Member.has_value());
  given("state", s.State.has_value());
  given("until", s.Until.has_value());
  given("expect", s.Expect.has_value());
  given("world", s.World.has_value());
  given("inventory", s.Inventory.has_value());
  given("shop", s.Shop.has_value());
  return keys;
}

Result<bool> outcomeWord(std::string_view word) {
  const std::string w = norm(word);
  if (w == "won" || w == "lost" || w == "undecided" || w == "decided") return true;
  return errs::fail(gofmt::sprintf("unknown outcome %q: want won, lost, undecided or decided",
                                   std::string(word)));
}

// The last path element's extension, from its last ".".
std::string extension(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(last.substr(dot));
}

Status validateSlots(const std::vector<HeadlessSlotClause>& slots) {
  for (const HeadlessSlotClause& c : slots) {
    if (c.Slot < 1 || c.Slot > 12) {
      return errs::fail(gofmt::sprintf("slot %d: equipment has slots 1 to %d", c.Slot, 12));
    }
    if (c.Code.has_value() == c.Empty) {
      return errs::fail(gofmt::sprintf("slot %d states both a code and empty, or neither", c.Slot));
    }
  }
  return {};
}

Status validateOwnRule(const HeadlessStep& s, std::string_view command, std::int64_t version,
                       std::string_view stage) {
  if (command == "frame") {
    if (unitext::lower(extension(s.Path)) != ".png") {
      return errs::fail(gofmt::sprintf("frame path %q: the file must end in .png", s.Path));
    }
  } else if (command == "order") {
    return validateOrder(s);
  } else if (command == "pointer") {
    if (version < 8 && norm(s.Action) == "hover") {
      return errs::fail("pointer hover requires scenario version 8");
    }
    if (version < 8 && s.At && s.At->Spell) {
      return errs::fail("at.spell requires scenario version 8");
    }
    return validatePoint(s.At);
  } else if (command == "wait_until") {
    if (version < 7 && s.Until && !s.Until->Control.empty()) {
      return errs::fail("until.control requires scenario version 7");
    }
    return validateUntil(*s.Until, stage);
  } else if (command == "assert_state") {
    const HeadlessStateAssertion& st = *s.State;
    if (version < 8 && (st.QuickSpells || st.CurrentSpell || st.SpellArmed)) {
      return errs::fail("quick-spell state assertions require scenario version 8");
    }
    if (version < 7 && (st.Mission || !st.Notice.empty() || !st.TownPlace.empty())) {
      return errs::fail(
          "state.mission, state.notice and state.town_place require scenario version 7");
    }
  } else if (command == "assert_member") {
    if (s.Member->ID.empty()) return errs::fail("assert_member requires member.id");
  } else if (command == "assert_unit") {
    return validateUnitAssertion(s.Expect);
  } else if (command == "assert_world") {
    return validateWorldAssertion(s.World);
  } else if (command == "assert_inventory") {
    return validateInventoryAssertion(s.Inventory);
  } else if (command == "assert_shop") {
    return validateShopAssertion(s.Shop);
  } else if (command == "create_character") {
    return validateCharacter(s.Character);
  } else if (command == "wait_ticks") {
    if (s.Ticks > kMaxWaitTicks) {
      return errs::fail(
          gofmt::sprintf("wait_ticks of %d: at most %d ticks a step", s.Ticks, kMaxWaitTicks));
    }
  }
  return {};
}

}  // namespace

std::string HeadlessStep::CommandName() const {
  return norm(Command);
}

std::vector<std::string> headlessCommandNames(std::string_view stage, std::int64_t version) {
  std::vector<std::string> names;
  for (const CommandSpec& c : headlessCommands()) {
    const std::int64_t lowest = lowestVersion(c, stage);
    if (lowest > 0 && lowest <= version) names.emplace_back(c.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result<int> headlessDifficulty(std::string_view word) {
  const std::string w = norm(word);
  if (w.empty() || w == "normal") return 2;
  if (w == "easy") return 1;
  if (w == "hard") return 3;
  return errs::fail(
      gofmt::sprintf("unknown difficulty %q: want easy, normal or hard", std::string(word)));
}

Result<std::string> headlessScreenNamed(std::string_view name) {
  static constexpr std::array<std::string_view, 9> kScreens = {
      "menu", "picker", "map", "chargen", "town", "gamemenu", "load", "documents", "ending"};
  const std::string n = norm(name);
  if (std::find(kScreens.begin(), kScreens.end(), n) != kScreens.end()) return n;
  return errs::fail(gofmt::sprintf(
      "unknown screen %q; accepted screens: menu, picker, map, chargen, town, gamemenu, load, "
      "documents, ending",
      std::string(name)));
}

Status validateStep(const HeadlessStep& s, std::int64_t version, std::string_view stage) {
  const std::string command = s.CommandName();
  if (command.empty()) return errs::fail("missing command");
  const auto& rows = headlessCommands();
  auto row = std::find_if(rows.begin(), rows.end(),
                          [&](const CommandSpec& c) { return c.name == command; });
  if (row == rows.end()) {
    return errs::fail(
        gofmt::sprintf("unknown command %q; accepted commands on stage %q at "
                       "version %d: %s",
                       s.Command, stage, version, joined(headlessCommandNames(stage, version))));
  }
  const std::int64_t lowest = lowestVersion(*row, stage);
  if (lowest == 0) {
    return errs::fail(gofmt::sprintf("command belongs to %s; this file is on stage %q",
                                     commandStages(*row), stage));
  }
  if (version < lowest) {
    return errs::fail(
        gofmt::sprintf("command reached stage %q in scenario version %d; this file declares "
                       "version %d",
                       stage, lowest, version));
  }
  const std::vector<std::string> keys = present(s);
  std::vector<std::string> unexpected;
  for (const std::string& k : keys) {
    if (std::find(row->params.begin(), row->params.end(), k) == row->params.end()) {
      unexpected.push_back(k);
    }
  }
  if (!unexpected.empty()) {
    std::sort(unexpected.begin(), unexpected.end());
    return errs::fail("unexpected parameter(s): " + joined(unexpected));
  }
  std::vector<std::string> missing;
  for (std::string_view r : row->required) {
    if (std::find(keys.begin(), keys.end(), r) == keys.end()) missing.emplace_back(r);
  }
  if (!missing.empty()) return errs::fail("missing parameter(s): " + joined(missing));
  if (s.Ticks < 0) return errs::fail("ticks must be positive");
  return validateOwnRule(s, command, version, stage);
}

Status Validate(const HeadlessScenario& sc) {
  if (sc.Version < 1 || sc.Version > kHeadlessVersion) {
    return errs::fail(gofmt::sprintf("scenario version %d: this build reads versions 1 to %d",
                                     sc.Version, kHeadlessVersion));
  }
  if (sc.Version == 1 && (!sc.Stage.empty() || !sc.Assets.empty() || sc.Mission != 0 ||
                          !sc.Difficulty.empty() || sc.Mage || sc.World)) {
    return errs::fail(gofmt::sprintf(
        "version %d scenario: stage, assets, mission, difficulty, mage and world were introduced "
        "in version 2",
        sc.Version));
  }
  if (sc.Window) {
    if (sc.Version < 4) {
      return errs::fail(
          gofmt::sprintf("version %d scenario: window was introduced in version 4", sc.Version));
    }
    if (sc.Window->W <= 0 || sc.Window->H <= 0) {
      return errs::fail(
          gofmt::sprintf("window %dx%d: both sides must be positive", sc.Window->W, sc.Window->H));
    }
  }
  const std::string stage = sc.StageName();
  if (stage == "mission") {
    const std::string assets = sc.AssetSource();
    if (assets == "install") {
      if (sc.World) {
        return errs::fail(gofmt::sprintf("assets %q: world is the authored world of an %q scenario",
                                         "install", "synthetic"));
      }
      if (sc.Mission <= 0) {
        return errs::fail(gofmt::sprintf("stage %q requires a positive mission number", "mission"));
      }
    } else if (assets == "synthetic") {
      if (sc.Mission != 0 || !sc.Difficulty.empty() || sc.Mage) {
        return errs::fail(gofmt::sprintf(
            "assets %q: mission, difficulty and mage name an installed map", "synthetic"));
      }
      VM_CHECK(validateWorld(sc.World));
    } else {
      return errs::fail(
          gofmt::sprintf("unknown assets %q: want %q or %q", sc.Assets, "install", "synthetic"));
    }
    if (!sc.OriginalSaves.empty() || !sc.Saves.empty()) {
      return errs::fail(gofmt::sprintf("stage %q: original_saves and saves belong to stage %q",
                                       "mission", "frontend"));
    }
    if (sc.Window) {
      return errs::fail(gofmt::sprintf(
          "stage %q: window is the front-end stage's own, since only it has a screen", "mission"));
    }
    VM_CHECK(headlessDifficulty(sc.Difficulty));
  } else if (stage == "frontend") {
    if (sc.Mission != 0 || !sc.Difficulty.empty() || sc.Mage || sc.World) {
      return errs::fail(
          gofmt::sprintf("stage %q: mission, difficulty, mage and world belong to stage %q",
                         "frontend", "mission"));
    }
    if (sc.AssetSource() != "install") {
      return errs::fail(gofmt::sprintf("stage %q runs on assets %q only", "frontend", "install"));
    }
  } else {
    return errs::fail(gofmt::sprintf("unknown stage %q; accepted stages: %s, %s", sc.Stage,
                                     "frontend", "mission"));
  }
  if (sc.Steps.empty()) return errs::fail("scenario has no steps");
  for (std::size_t i = 0; i < sc.Steps.size(); ++i) {
    if (auto st = validateStep(sc.Steps[i], sc.Version, stage); !st) {
      return errs::fail(gofmt::errorf("step %d (%q): %w", i + 1, sc.Steps[i].Command, st.error()));
    }
  }
  return {};
}

Status validateWorld(const std::optional<HeadlessWorldSpec>& spec) {
  if (!spec) return errs::fail(gofmt::sprintf("assets %q requires a world", "synthetic"));
  if (spec->Width <= 0 || spec->Height <= 0) {
    return errs::fail("world.width and world.height must be positive");
  }
  if (spec->Units.empty()) return errs::fail("world has no units");
  for (std::size_t i = 0; i < spec->Units.size(); ++i) {
    const HeadlessUnitSpec& u = spec->Units[i];
    if (u.Ref.empty()) return errs::fail(gofmt::sprintf("world.units[%d] has no ref", i));
    for (std::size_t j = 0; j < i; ++j) {
      if (spec->Units[j].Ref == u.Ref) {
        return errs::fail(gofmt::sprintf("world.units[%d]: ref %q is used twice", i, u.Ref));
      }
    }
    if (u.HP <= 0) {
      return errs::fail(gofmt::sprintf("world.units[%d] (%s): hp must be positive", i, u.Ref));
    }
    if (u.MaxHP < 0) {
      return errs::fail(
          gofmt::sprintf("world.units[%d] (%s): max_hp must not be negative", i, u.Ref));
    }
    if (u.MaxHP > 0 && u.MaxHP < u.HP) {
      return errs::fail(gofmt::sprintf("world.units[%d] (%s): hp %d is above max_hp %d", i, u.Ref,
                                       u.HP, u.MaxHP));
    }
    if (u.X < 0 || u.X >= spec->Width || u.Y < 0 || u.Y >= spec->Height) {
      return errs::fail(
          gofmt::sprintf("world.units[%d] (%s): (%d,%d) is outside the world", i, u.Ref, u.X, u.Y));
    }
    if (auto parts = headlessRefParts(u.Ref); !parts) {
      return errs::fail(gofmt::errorf("world.units[%d]: %w", i, parts.error()));
    }
  }
  for (std::size_t j = 0; j < spec->Spells.size(); ++j) {
    const HeadlessSpellSpec& r = spec->Spells[j];
    const std::string arm = norm(r.Arm);
    if (!arm.empty() && arm != "heal" && arm != "damage") {
      return errs::fail(
          gofmt::sprintf("world.spells[%d] (id %d): arm %q: want damage, heal or "
                         "nothing",
                         j, r.ID, r.Arm));
    }
    if (r.ID == 0) return errs::fail(gofmt::sprintf("world.spells[%d]: id 0 names no row", j));
    for (std::size_t k = 0; k < j; ++k) {
      if (spec->Spells[k].ID == r.ID) {
        return errs::fail(gofmt::sprintf("world.spells[%d]: id %d is used twice", j, r.ID));
      }
    }
  }
  return {};
}

namespace {

struct OrderRule {
  std::string_view name;
  bool cell = false;    // requires x and y (else forbids them)
  bool target = false;  // requires target (else forbids it)
};

constexpr std::array<OrderRule, 8> kOrders = {{
    {"move", true, false},
    {"attack", false, true},
    {"cast", false, true},
    {"autocast", false, false},
    {"patrol", true, false},
    {"march", true, false},
    {"guard", false, false},
    {"stand", false, false},
}};

}  // namespace

Status validateOrder(const HeadlessStep& s) {
  const std::string order = norm(s.Order);
  if (order == "cast" && (!s.Spell || *s.Spell == 0)) {
    return errs::fail("order \"cast\" takes a spell, and 0 names no row");
  }
  if (order == "autocast" && !s.Spell) {
    return errs::fail("order \"autocast\" takes a spell, 0 clearing it");
  }
  auto rule = std::find_if(kOrders.begin(), kOrders.end(),
                           [&](const OrderRule& r) { return r.name == order; });
  if (rule == kOrders.end()) {
    return errs::fail(gofmt::sprintf(
        "unknown order %q: want move, attack, cast, autocast, patrol, march, guard or stand",
        s.Order));
  }
  const bool both = s.X && s.Y;
  if ((rule->cell && !both) || (!rule->cell && both)) {
    return errs::fail(gofmt::sprintf("order %q takes x and y", order));
  }
  if (s.X.has_value() != s.Y.has_value()) return errs::fail("x and y are given together");
  if (rule->target == s.Target.empty()) {
    return errs::fail(gofmt::sprintf("order %q takes target", order));
  }
  return {};
}

Status validateFrontEnd(const HeadlessUntil& u) {
  if (!u.Unit.empty() || u.Within || u.Dead || !u.Outcome.empty()) {
    return errs::fail(gofmt::sprintf(
        "until.unit, until.within, until.dead and until.outcome belong to stage %q", "mission"));
  }
  if (!u.Screen.empty()) VM_CHECK(headlessScreenNamed(u.Screen));
  if (!u.Control.empty() && unitext::trimSpace(u.Control).empty()) {
    return errs::fail("until.control requires a nonempty label");
  }
  const int forms = int(!u.Screen.empty()) + int(u.Notice.has_value()) + int(!u.Control.empty());
  if (forms != 1) return errs::fail("until names exactly one of screen, notice or control");
  return {};
}

Status validateUntil(const HeadlessUntil& u, std::string_view stage) {
  const bool empty = u.Unit.empty() && !u.Within && !u.Dead && u.Outcome.empty() &&
                     u.Screen.empty() && !u.Notice && u.Control.empty();
  if (empty) return errs::fail("until is empty");
  if (stage == "frontend") return validateFrontEnd(u);
  if (!u.Screen.empty() || u.Notice || !u.Control.empty()) {
    return errs::fail(gofmt::sprintf(
        "until.screen, until.notice and until.control belong to stage %q", "frontend"));
  }
  if (u.Within && u.Within->Radius < 0) {
    return errs::fail("until.within.radius must not be negative");
  }
  if (!u.Outcome.empty()) VM_CHECK(outcomeWord(u.Outcome));
  const int forms = int(u.Within.has_value()) + int(u.Dead.has_value()) + int(!u.Outcome.empty());
  if (forms != 1) return errs::fail("until names exactly one of within, dead or outcome");
  if (((u.Within || u.Dead) && u.Unit.empty()) || (!u.Outcome.empty() && !u.Unit.empty())) {
    return errs::fail("until.within and until.dead require until.unit; until.outcome forbids it");
  }
  return {};
}

Status validateUnitAssertion(const std::optional<HeadlessUnitAssertion>& e) {
  if (!e) return errs::fail("expect is empty");
  const bool stated = e->Alive || e->X || e->Y || e->Within || e->HPAtLeast || e->HPAtMost ||
                      e->ManaAtLeast || e->ManaAtMost || e->Autocast || e->Owner || e->Group ||
                      !e->Carries.empty();
  if (!stated) return errs::fail("expect states nothing");
  if (e->Within && e->Within->Radius < 0) {
    return errs::fail("expect.within.radius must not be negative");
  }
  for (std::size_t i = 0; i < e->Carries.size(); ++i) {
    const HeadlessCarry& c = e->Carries[i];
    if (c.Code == 0) {
      return errs::fail(
          gofmt::sprintf("expect.carries[%d] names item code 0, which is not an item", i));
    }
    if (c.Absent && c.Count) {
      return errs::fail(gofmt::sprintf("expect.carries[%d] states both absent and a count", i));
    }
  }
  return {};
}

Status validateWorldAssertion(const std::optional<HeadlessWorldAssertion>& w) {
  if (!w) return errs::fail("world is empty");
  const bool stated = !w->Outcome.empty() || w->TickAtLeast || w->TickAtMost ||
                      w->UnsupportedAtMost || w->ReachedUnsupportedAtMost || w->AliveAtLeast ||
                      w->FallenAtMost || !w->Latched.empty() || !w->NotLatched.empty() ||
                      !w->Announced.empty();
  if (!stated) return errs::fail("world states nothing");
  if (!w->Outcome.empty()) VM_CHECK(outcomeWord(w->Outcome));
  return {};
}

Status validatePoint(const std::optional<HeadlessPoint>& at) {
  if (!at) return errs::fail("pointer requires at");
  if (at->Spell && (*at->Spell == 0 || *at->Spell > 65535)) {
    return errs::fail(
        gofmt::sprintf("at.spell %d: expected a nonzero uint16 spell ID", *at->Spell));
  }
  if (at->DollSlot && (*at->DollSlot < 1 || *at->DollSlot > 12)) {
    return errs::fail(
        gofmt::sprintf("at.doll_slot %d: the doll has slots 1 to %d", *at->DollSlot, 12));
  }
  if (at->PackCell && *at->PackCell < 0) {
    return errs::fail(
        gofmt::sprintf("at.pack_cell %d: cells are counted from zero", *at->PackCell));
  }
  if (!at->Document.empty()) {
    const std::string d = norm(at->Document);
    if (d != "left" && d != "right" && d != "ok") {
      return errs::fail(
          gofmt::sprintf("at.document %q: left, right and ok are the three", at->Document));
    }
  }
  if (at->Shop) {
    static constexpr std::array<std::string_view, 10> kSurfaces = {
        "doll",        "doll_box",    "shelf",      "pack",   "table",
        "picker_prev", "picker_next", "shelf_pick", "button", "merchant"};
    const std::string surface = norm(at->Shop->Surface);
    if (std::find(kSurfaces.begin(), kSurfaces.end(), surface) == kSurfaces.end()) {
      return errs::fail(gofmt::sprintf(
          "at.shop.surface %q: doll, doll_box, shelf, pack, table, picker_prev picker_next, "
          "shelf_pick, button and merchant are supported",
          at->Shop->Surface));
    }
    if (surface == "doll_box" && at->Shop->Index != 0) {
      return errs::fail("at.shop.surface doll_box names no particular slot; omit index");
    }
    if (at->Shop->Code && surface != "pack" && surface != "table" && surface != "shelf") {
      return errs::fail(
          gofmt::sprintf("at.shop.code names a pack, table or shelf cell, not the %s", surface));
    }
  }
  const int forms = int(at->Spell.has_value()) + int(at->DollSlot.has_value()) + int(at->DollBox) +
                    int(at->PackCell.has_value()) + int(at->PackCode.has_value()) +
                    int(at->Ground) + int(at->Shop.has_value()) + int(at->ShopIdle) +
                    int(at->WorldMapMission.has_value()) + int(at->WorldMapTown) +
                    int(at->WorldMapMiss) + int(!at->Document.empty()) + int(at->TipClose);
  if (forms != 1) {
    return errs::fail(
        gofmt::sprintf("at names %d forms; exactly one is required of: %s", forms,
                       "spell, doll_slot, doll_box, pack_cell, pack_code, ground, shop, shop_idle, "
                       "world_map_mission, world_map_town, world_map_miss, document, tip_close"));
  }
  return {};
}

Status validateCharacter(const std::optional<HeadlessCharacter>& c) {
  if (!c) return errs::fail("create_character requires a character");
  if (c->Name.empty() && c->Sex.empty() && c->Class.empty() && c->Skill.empty() &&
      c->Difficulty.empty() && c->Stats.empty()) {
    return errs::fail("create_character: the character states nothing");
  }
  VM_CHECK(headlessDifficulty(c->Difficulty));
  for (const auto& [name, value] : c->Stats) {
    if (unitext::trimSpace(name).empty()) {
      return errs::fail("create_character: a statistic has no name");
    }
    if (value < 0) {
      return errs::fail(gofmt::sprintf("create_character: statistic %q asks for %d", name, value));
    }
  }
  return {};
}

Status validateInventoryAssertion(const std::optional<HeadlessInventoryAssertion>& a) {
  if (!a) return errs::fail("assert_inventory requires inventory");
  if (!a->Subject && !a->WeaponFallback && a->Figure.empty() && a->Equipment.empty() &&
      a->Carries.empty() && a->Sacks.empty()) {
    return errs::fail("assert_inventory states nothing");
  }
  VM_CHECK(validateSlots(a->Figure));
  return validateSlots(a->Equipment);
}

Status validateShopAssertion(const std::optional<HeadlessShopAssertion>& a) {
  if (!a) return errs::fail("assert_shop requires shop");
  if (!a->Member && !a->Gold && a->Doll.empty() && a->Worn.empty() && a->Carries.empty() &&
      a->Table.empty()) {
    return errs::fail("assert_shop states nothing");
  }
  VM_CHECK(validateSlots(a->Doll));
  return validateSlots(a->Worn);
}

}  // namespace vellmark::game
