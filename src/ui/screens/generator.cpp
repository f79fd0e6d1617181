#include "ui/screens/generator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "embed/ui_generators.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "jsonbind/jsonbind.h"

namespace vellmark::screens {

namespace {

using jsonbind::Json;
using jsonbind::Object;

constexpr std::int64_t kTipSteps = 3;  // pre-create-enter, portrait-click, level-click

Status ints(const Json& v, const std::string& where, std::size_t n, std::string_view type,
            std::int64_t lo, std::int64_t hi, std::vector<std::int64_t>& out) {
  if (!v.is_array() || v.size() != n) return std::unexpected(jsonbind::typeError(v, where, type));
  out.clear();
  for (const Json& e : v) {
    if (!e.is_number_integer()) return std::unexpected(jsonbind::typeError(e, where, type));
    const auto x = e.get<std::int64_t>();
    if (x < lo || x > hi) return std::unexpected(jsonbind::typeError(e, where, type));
    out.push_back(x);
  }
  return {};
}

constexpr std::int64_t kMin = INT64_MIN;
constexpr std::int64_t kMax = INT64_MAX;

Status read(const Json& v, const std::string& w, GeneratorPoint& p) {
  std::vector<std::int64_t> n;
  VM_CHECK(ints(v, w, 2, "game.GeneratorPoint", kMin, kMax, n));
  p = {n[0], n[1]};
  return {};
}

Status read(const Json& v, const std::string& w, GeneratorRect& r) {
  std::vector<std::int64_t> n;
  VM_CHECK(ints(v, w, 4, "game.GeneratorRect", kMin, kMax, n));
  r = {n[0], n[1], n[2], n[3]};
  return {};
}

Status read(const Json& v, const std::string& w, GeneratorInk& c) {
  std::vector<std::int64_t> n;
  VM_CHECK(ints(v, w, 3, "game.GeneratorInk", 0, 255, n));
  c = {static_cast<std::uint8_t>(n[0]), static_cast<std::uint8_t>(n[1]),
       static_cast<std::uint8_t>(n[2])};
  return {};
}

Status read(const Json& v, const std::string& w, std::int64_t& out) {
  if (!v.is_number_integer()) return std::unexpected(jsonbind::typeError(v, w, "int"));
  out = v.get<std::int64_t>();
  return {};
}

Status read(const Json& v, const std::string& w, std::vector<std::int64_t>& out) {
  if (!v.is_array()) return std::unexpected(jsonbind::typeError(v, w, "[]int"));
  out.clear();
  for (const Json& e : v) {
    std::int64_t x = 0;
    VM_CHECK(read(e, w, x));
    out.push_back(x);
  }
  return {};
}

// Every reader, declared before the generic field helpers that call them.
Status read(const Json& v, const std::string& w, GeneratorFont& out);
Status read(const Json& v, const std::string& w, GeneratorPage& out);
Status read(const Json& v, const std::string& w, GeneratorWords& out);
Status read(const Json& v, const std::string& w, GeneratorArt& out);
Status read(const Json& v, const std::string& w, GeneratorMask& out);
Status read(const Json& v, const std::string& w, GeneratorPrompt& out);
Status read(const Json& v, const std::string& w, GeneratorNameField& out);
Status read(const Json& v, const std::string& w, GeneratorWhen& out);
Status read(const Json& v, const std::string& w, GeneratorStateArt& out);
Status read(const Json& v, const std::string& w, GeneratorHero& out);
Status read(const Json& v, const std::string& w, GeneratorLevel& out);
Status read(const Json& v, const std::string& w, GeneratorButton& out);
Status read(const Json& v, const std::string& w, GeneratorSparkle& out);
Status read(const Json& v, const std::string& w, GeneratorLoop& out);
Status read(const Json& v, const std::string& w, GeneratorKeys& out);
Status read(const Json& v, const std::string& w, GeneratorPreCreate& out);
Status read(const Json& v, const std::string& w, GeneratorPane& out);
Status read(const Json& v, const std::string& w, GeneratorNavFrame& out);
Status read(const Json& v, const std::string& w, GeneratorShadow& out);
Status read(const Json& v, const std::string& w, GeneratorSkill& out);
Status read(const Json& v, const std::string& w, GeneratorClass& out);
Status read(const Json& v, const std::string& w, GeneratorSkillStates& out);
Status read(const Json& v, const std::string& w, GeneratorStatButtons& out);
Status read(const Json& v, const std::string& w, GeneratorCost& out);
Status read(const Json& v, const std::string& w, GeneratorStats& out);
Status read(const Json& v, const std::string& w, GeneratorCommand& out);
Status read(const Json& v, const std::string& w, GeneratorPreview& out);
Status read(const Json& v, const std::string& w, GeneratorRepeat& out);
Status read(const Json& v, const std::string& w, GeneratorReset& out);
Status read(const Json& v, const std::string& w, GeneratorRefusals& out);
Status read(const Json& v, const std::string& w, GeneratorDetail& out);
Status read(const Json& v, const std::string& w, GeneratorTipCycles& out);
Status read(const Json& v, const std::string& w, GeneratorHover& out);
Status read(const Json& v, const std::string& w, GeneratorDescription& out);

// A nested value of any readable type.
template <class T>
void field(Object& o, std::string_view key, T& out) {
  o.value(key, [&](const Json& v, const std::string& w) { return read(v, w, out); });
}

template <class T>
void optionalField(Object& o, std::string_view key, std::optional<T>& out) {
  o.value(key, [&](const Json& v, const std::string& w) -> Status {
    T t{};
    VM_CHECK(read(v, w, t));
    out = std::move(t);
    return {};
  });
}

template <class T>
void listField(Object& o, std::string_view key, std::vector<T>& out) {
  o.list(key, out, [](const Json& v, const std::string& w, T& t) { return read(v, w, t); });
}

void optionalInt(Object& o, std::string_view key, std::optional<std::int64_t>& out) {
  optionalField(o, key, out);
}

Status finish(Object& o) {
  std::vector<std::string> cite;
  o.texts("cite", cite);
  return o.finish();
}

Status read(const Json& v, const std::string& w, GeneratorFont& f) {
  Object o(v, w);
  o.text("name", f.Name);
  o.text("atlas", f.Atlas);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorPage& p) {
  Object o(v, w);
  field(o, "size", p.Size);
  field(o, "backdrop", p.Backdrop);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorWords& x) {
  Object o(v, w);
  o.text("table", x.Table);
  o.text("names", x.Names);
  field(o, "text-font", x.TextFont);
  field(o, "name-font", x.NameFont);
  o.text("tip-font", x.TipFont);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorArt& a) {
  Object o(v, w);
  o.text("key", a.Key);
  optionalField(o, "size", a.Size);
  field(o, "at", a.At);
  o.boolean("keyed", a.Keyed);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorMask& m) {
  Object o(v, w);
  o.text("key", m.Key);
  field(o, "size", m.Size);
  field(o, "required", m.Required);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorPrompt& p) {
  Object o(v, w);
  o.integer("slot", p.Slot);
  field(o, "at", p.At);
  o.text("align", p.Align);
  field(o, "ink", p.Ink);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorNameField& n) {
  Object o(v, w);
  field(o, "rect", n.Rect);
  field(o, "text-at", n.TextAt);
  field(o, "ink", n.Ink);
  o.integer("cap", n.Cap);
  o.integer("caret-ms", n.CaretMS);
  optionalInt(o, "tooltip", n.Tooltip);
  field(o, "prompt", n.Prompt);
  o.integer("enter-line", n.EnterLine);
  o.text("unnamed", n.Unnamed);
  o.boolean("last-press", n.LastPress);
  o.boolean("over", n.Over);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorWhen& x) {
  Object o(v, w);
  auto flag = [&](std::string_view key, std::optional<bool>& out) {
    o.value(key, [&](const Json& b, const std::string& bw) -> Status {
      if (!b.is_boolean()) return std::unexpected(jsonbind::typeError(b, bw, "bool"));
      out = b.get<bool>();
      return {};
    });
  };
  flag("selected", x.Selected);
  flag("hovered", x.Hovered);
  flag("neighbour-hovered", x.NeighbourHovered);
  flag("neighbour-selected", x.NeighbourSelected);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorStateArt& a) {
  Object o(v, w);
  field(o, "when", a.When);
  o.text("key", a.Key);
  field(o, "at", a.At);
  optionalField(o, "size", a.Size);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorHero& h) {
  Object o(v, w);
  o.integer("sex", h.Sex);
  o.integer("class", h.Class);
  o.text("template", h.Template);
  o.integer("mask", h.Mask);
  o.integer("name-line", h.NameLine);
  optionalInt(o, "neighbour", h.Neighbour);
  optionalInt(o, "tooltip", h.Tooltip);
  listField(o, "art", h.Art);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorLevel& l) {
  Object o(v, w);
  o.integer("mask", l.Mask);
  o.text("sound", l.Sound);
  optionalInt(o, "tooltip", l.Tooltip);
  listField(o, "art", l.Art);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorButton& b) {
  Object o(v, w);
  o.integer("mask", b.Mask);
  optionalField(o, "region", b.Region);
  field(o, "art", b.Art);
  o.text("sound", b.Sound);
  optionalInt(o, "tooltip", b.Tooltip);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorSparkle& s) {
  Object o(v, w);
  o.text("key", s.Key);
  o.integer("step-ms", s.StepMS);
  o.integer("clamp-ms", s.ClampMS);
  o.integer("gap-steps", s.GapSteps);
  o.integer("gap-ms", s.GapMS);
  o.integer("gap-draw-divisor", s.GapDrawDivisor);
  listField(o, "tour", s.Tour);
  o.texts("within", s.Within);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorLoop& l) {
  Object o(v, w);
  o.text("key", l.Key);
  o.integer("first", l.First);
  o.integer("count", l.Count);
  field(o, "size", l.Size);
  field(o, "at", l.At);
  o.integer("phase", l.Phase);
  o.integer("period-ms", l.PeriodMS);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorKeys& k) {
  Object o(v, w);
  o.text("enter", k.Enter);
  o.text("escape", k.Escape);
  o.text("escape-sound", k.EscapeSound);
  o.text("typing", k.Typing);
  o.boolean("focus-keys", k.FocusKeys);
  o.boolean("double-click-forward", k.DoubleClickForward);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorPreCreate& p) {
  Object o(v, w);
  o.text("cursor", p.Cursor);
  field(o, "background", p.Background);
  field(o, "mask", p.Mask);
  field(o, "name", p.Name);
  listField(o, "heroes", p.Heroes);
  field(o, "hero-order", p.HeroOrder);
  o.text("hero-sound", p.HeroSound);
  listField(o, "levels", p.Levels);
  field(o, "back", p.Back);
  field(o, "forward", p.Forward);
  optionalField(o, "sparkle", p.Sparkle);
  listField(o, "loops", p.Loops);
  o.texts("focus", p.Focus);
  field(o, "keys", p.Keys);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorPane& p) {
  Object o(v, w);
  o.text("key", p.Key);
  field(o, "size", p.Size);
  field(o, "rect", p.Rect);
  o.boolean("keyed", p.Keyed);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorNavFrame& f) {
  Object o(v, w);
  field(o, "fill", f.Fill);
  field(o, "edge", f.Edge);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorShadow& s) {
  Object o(v, w);
  field(o, "ink", s.Ink);
  field(o, "at", s.At);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorSkill& s) {
  Object o(v, w);
  o.text("dir", s.Dir);
  o.integer("mask", s.Mask);
  field(o, "at", s.At);
  o.text("sound", s.Sound);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorClass& c) {
  Object o(v, w);
  field(o, "column", c.Column);
  field(o, "mask", c.Mask);
  listField(o, "skills", c.Skills);
  o.integer("selectable", c.Selectable);
  optionalInt(o, "tooltip", c.Tooltip);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorSkillStates& s) {
  Object o(v, w);
  o.text("selected-at-rest", s.SelectedAtRest);
  o.text("hover", s.Hover);
  o.text("selected", s.Selected);
  o.boolean("linger", s.Linger);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorStatButtons& b) {
  Object o(v, w);
  o.text("rest", b.Rest);
  o.text("hover", b.Hover);
  o.text("down", b.Down);
  o.text("unused", b.Unused);
  o.text("disabled", b.Disabled);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorCost& c) {
  Object o(v, w);
  o.number("factor", c.Factor);
  o.number("base", c.Base);
  o.number("round", c.Round);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorStats& s) {
  Object o(v, w);
  listField(o, "value", s.Value);
  listField(o, "plus", s.Plus);
  listField(o, "minus", s.Minus);
  o.integer("label-left", s.LabelLeft);
  field(o, "pool", s.Pool);
  field(o, "value-ink", s.ValueInk);
  field(o, "pool-ink", s.PoolInk);
  field(o, "button-size", s.ButtonSize);
  field(o, "minus-art", s.MinusArt);
  field(o, "plus-art", s.PlusArt);
  o.text("button-dir", s.ButtonDir);
  o.text("sound", s.Sound);
  o.integer("label-tooltip", s.LabelTooltip);
  o.integer("pool-tooltip", s.PoolTooltip);
  o.integer("value-label", s.ValueLabel);
  o.integer("floor", s.Floor);
  o.integer("ceiling", s.Ceiling);
  o.integer("start", s.Start);
  o.integer("budget", s.Budget);
  field(o, "cost", s.Cost);
  optionalField(o, "value-at", s.ValueAt);
  optionalField(o, "value-font", s.ValueFont);
  optionalField(o, "value-shadow", s.ValueShadow);
  optionalField(o, "pool-at", s.PoolAt);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorCommand& c) {
  Object o(v, w);
  o.text("role", c.Role);
  optionalInt(o, "slot", c.Slot);
  field(o, "rect", c.Rect);
  o.text("off", c.Off);
  o.text("on", c.On);
  field(o, "size", c.Size);
  o.boolean("keyed", c.Keyed);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorPreview& p) {
  Object o(v, w);
  field(o, "figure-offset", p.FigureOffset);
  field(o, "missing-at", p.MissingAt);
  o.text("missing", p.Missing);
  field(o, "missing-ink", p.MissingInk);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorRepeat& r) {
  Object o(v, w);
  o.integer("delay-ticks", r.DelayTicks);
  o.integer("interval-ticks", r.IntervalTicks);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorReset& r) {
  Object o(v, w);
  o.text("language", r.Language);
  o.text("values", r.Values);
  o.text("skill", r.Skill);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorRefusals& r) {
  Object o(v, w);
  optionalInt(o, "empty-slot", r.EmptySlot);
  optionalInt(o, "reserved-slot", r.ReservedSlot);
  o.texts("reserved", r.Reserved);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorDetail& d) {
  Object o(v, w);
  o.text("cursor", d.Cursor);
  field(o, "plate", d.Plate);
  optionalField(o, "plate-seam", d.PlateSeam);
  field(o, "nav", d.Nav);
  optionalField(o, "nav-seam", d.NavSeam);
  field(o, "nav-frame", d.NavFrame);
  field(o, "card", d.Card);
  field(o, "card-offset", d.CardOffset);
  optionalField(o, "card-shadow", d.CardShadow);
  optionalField(o, "card-seam", d.CardSeam);
  field(o, "doll", d.Doll);
  optionalField(o, "doll-seam", d.DollSeam);
  field(o, "column-rect", d.ColumnRect);
  field(o, "skill-clip", d.SkillClip);
  listField(o, "classes", d.Classes);
  field(o, "skill-states", d.SkillStates);
  field(o, "stats", d.Stats);
  listField(o, "commands", d.Commands);
  field(o, "command-ink", d.CommandInk);
  optionalField(o, "command-hover-ink", d.CommandHoverInk);
  optionalField(o, "command-sink", d.CommandSink);
  optionalField(o, "message", d.Message);
  field(o, "preview", d.Preview);
  o.texts("focus", d.Focus);
  field(o, "keys", d.Keys);
  optionalField(o, "repeat", d.Repeat);
  listField(o, "reset", d.Reset);
  listField(o, "restore", d.Restore);
  field(o, "refusals", d.Refusals);
  optionalInt(o, "default-skill", d.DefaultSkill);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorTipCycles& t) {
  Object o(v, w);
  listField(o, "pre-create-cycle", t.PreCreateCycle);
  o.integer("hover-wait-ms", t.HoverWaitMS);
  o.integer("step-gap-ms", t.StepGapMS);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorHover& h) {
  Object o(v, w);
  o.text("font", h.Font);
  field(o, "ink", h.Ink);
  optionalField(o, "shadow", h.Shadow);
  o.text("lines", h.Lines);
  return finish(o);
}

Status read(const Json& v, const std::string& w, GeneratorDescription& d) {
  Object o(v, w);
  o.text("generator", d.Generator);
  o.texts("cite", d.Cite);
  field(o, "page", d.Page);
  field(o, "words", d.Words);
  field(o, "pre-create", d.PreCreate);
  field(o, "detail", d.Detail);
  field(o, "tip-cycles", d.TipCycles);
  optionalField(o, "hover", d.Hover);
  o.value("campaign", [&](const Json& c, const std::string&) -> Status {
    d.Campaign = c.dump();
    return {};
  });
  return o.finish();
}

bool oneOf(std::string_view v, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// A list of names as %q prints it: ["a" "b"].
std::string quotedList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += " ";
    out += gofmt::quote(names[i]);
  }
  return out + "]";
}

Status checkKeys(const GeneratorKeys& k) {
  if (oneOf(k.Enter, {"focused", "forward", "play"}) &&
      oneOf(k.Escape, {"leave", "back", "none"}) && oneOf(k.Typing, {"focused", "always"})) {
    return {};
  }
  return errs::fail(gofmt::sprintf("keys %q/%q/%q", k.Enter, k.Escape, k.Typing));
}

bool overlaps(const GeneratorRect& a, const GeneratorRect& b) {
  if (a.Empty() || b.Empty()) return false;
  const GeneratorRect x = a.Rectangle();
  const GeneratorRect y = b.Rectangle();
  return x.X0 < y.X1 && y.X0 < x.X1 && x.Y0 < y.Y1 && y.Y0 < x.Y1;
}

GeneratorReset ruleFor(const std::vector<GeneratorReset>& rules, std::string_view language) {
  for (const GeneratorReset& r : rules) {
    if (r.Language == language) return r;
  }
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    if (it->Language.empty()) return *it;
  }
  return {};
}

}  // namespace

GeneratorRect GeneratorRect::Rectangle() const {
  return {std::min(X0, X1), std::min(Y0, Y1), std::max(X0, X1), std::max(Y0, Y1)};
}

bool GeneratorRect::Empty() const {
  return X0 == X1 || Y0 == Y1;
}

GeneratorReset GeneratorDetail::ResetFor(std::string_view language) const {
  return ruleFor(Reset, language);
}

GeneratorReset GeneratorDetail::RestoreFor(std::string_view language) const {
  return ruleFor(Restore, language);
}

std::string GeneratorDescription::OKSound() const {
  return PreCreate.Forward.Sound;
}

std::string GeneratorDescription::SkillSound(std::int64_t cls, std::int64_t skill) const {
  if (cls < 0 || cls >= static_cast<std::int64_t>(Detail.Classes.size())) return {};
  const auto& skills = Detail.Classes[static_cast<std::size_t>(cls)].Skills;
  if (skill < 0 || skill >= static_cast<std::int64_t>(skills.size())) return {};
  return skills[static_cast<std::size_t>(skill)].Sound;
}

Status checkOrder(std::span<const std::int64_t> order, std::int64_t n) {
  if (static_cast<std::int64_t>(order.size()) != n) {
    return errs::fail(gofmt::sprintf("%d entries, want %d", order.size(), n));
  }
  std::vector<bool> seen(static_cast<std::size_t>(n), false);
  for (std::int64_t e : order) {
    if (e < 0 || e >= n || seen[static_cast<std::size_t>(e)]) {
      return errs::fail(gofmt::sprintf("entry %d", e));
    }
    seen[static_cast<std::size_t>(e)] = true;
  }
  return {};
}

std::optional<std::uint8_t> generatorControlNamed(std::string_view name) {
  static const std::map<std::string, std::uint8_t, std::less<>> plain{
      {"name", 1}, {"back", 6}, {"forward", 7}, {"reset", 21}, {"play", 22}, {"restore", 26}};
  if (auto it = plain.find(name); it != plain.end()) return it->second;
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  struct Group {
    std::string_view name;
    int first;
    int count;
  };
  static constexpr Group groups[] = {
      {"hero", 2, 4}, {"level", 23, 3}, {"skill", 8, 5}, {"minus", 13, 4}, {"plus", 17, 4}};
  const std::string_view head = name.substr(0, slash);
  std::string_view tail = name.substr(slash + 1);
  const Group* g = nullptr;
  for (const Group& x : groups) {
    if (x.name == head) g = &x;
  }
  if (g == nullptr) return std::nullopt;
  bool negative = false;
  if (!tail.empty() && (tail.front() == '+' || tail.front() == '-')) {
    negative = tail.front() == '-';
    tail.remove_prefix(1);
  }
  if (tail.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : tail) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 1000) return std::nullopt;
  }
  if (negative && v != 0) return std::nullopt;
  if (v >= g->count) return std::nullopt;
  return static_cast<std::uint8_t>(g->first + v);
}

Status GeneratorDescription::validate() const {
  const auto& pc = PreCreate;
  const auto& dt = Detail;
  if (Generator.empty()) return errs::fail("no name");
  if (Page.Size.X < 1 || Page.Size.Y < 1) {
    return errs::fail(gofmt::sprintf("page size [%d %d]", Page.Size.X, Page.Size.Y));
  }
  if (pc.Heroes.size() != 4)
    return errs::fail(gofmt::sprintf("%d heroes, want %d", pc.Heroes.size(), 4));
  if (pc.Levels.size() != 3)
    return errs::fail(gofmt::sprintf("%d levels, want %d", pc.Levels.size(), 3));
  if (dt.Classes.size() != 2) {
    return errs::fail(gofmt::sprintf("%d classes, want %d", dt.Classes.size(), 2));
  }
  if (dt.Stats.Value.size() != 4 || dt.Stats.Plus.size() != 4 || dt.Stats.Minus.size() != 4) {
    return errs::fail(gofmt::sprintf("attribute boxes are not %d each", 4));
  }
  if (dt.Commands.size() != 3 && dt.Commands.size() != 4) {
    return errs::fail(gofmt::sprintf("%d commands, want %d or %d", dt.Commands.size(), 3, 4));
  }
  if (static_cast<std::int64_t>(TipCycles.PreCreateCycle.size()) != kTipSteps) {
    return errs::fail(gofmt::sprintf("%d pre-create cycle steps for %d tip steps",
                                     TipCycles.PreCreateCycle.size(), kTipSteps));
  }
  if (pc.Name.Cap < 1 || pc.Name.CaretMS < 1) {
    return errs::fail(gofmt::sprintf("name cap %d, caret %d ms", pc.Name.Cap, pc.Name.CaretMS));
  }
  if (auto st = checkOrder(pc.HeroOrder, 4); !st) {
    return errs::fail(gofmt::errorf("hero order: %w", st.error()));
  }
  for (std::size_t i = 0; i < pc.Heroes.size(); ++i) {
    const GeneratorHero& h = pc.Heroes[i];
    if (h.Sex < 0 || h.Sex > 1 || h.Class < 0 || h.Class > 1) {
      return errs::fail(gofmt::sprintf("hero %d: sex %d, class %d", i, h.Sex, h.Class));
    }
    if (h.Neighbour &&
        (*h.Neighbour < 0 || *h.Neighbour > 3 || *h.Neighbour == static_cast<std::int64_t>(i))) {
      return errs::fail(gofmt::sprintf("hero %d: neighbour %d", i, *h.Neighbour));
    }
    if (h.Art.empty()) return errs::fail(gofmt::sprintf("hero %d: no art", i));
  }
  for (std::size_t i = 0; i < pc.Levels.size(); ++i) {
    if (pc.Levels[i].Art.empty()) return errs::fail(gofmt::sprintf("level %d: no art", i));
  }
  for (std::size_t i = 0; i < dt.Classes.size(); ++i) {
    const GeneratorClass& c = dt.Classes[i];
    if (c.Skills.size() != 5 || c.Selectable < 1 || c.Selectable > 5) {
      return errs::fail(
          gofmt::sprintf("class %d: %d skills, %d selectable", i, c.Skills.size(), c.Selectable));
    }
  }
  static constexpr std::string_view roles[] = {"play", "reset", "back", "restore"};
  for (std::size_t i = 0; i < dt.Commands.size(); ++i) {
    const GeneratorCommand& c = dt.Commands[i];
    if (c.Role != roles[i]) {
      return errs::fail(gofmt::sprintf("command %d is %q, want %q", i, c.Role, roles[i]));
    }
    if (c.On.empty()) return errs::fail(gofmt::sprintf("command %s has no on picture", c.Role));
    for (std::size_t j = 0; j < i; ++j) {
      if (overlaps(c.Rect, dt.Commands[j].Rect)) {
        return errs::fail(gofmt::sprintf("command %s overlaps command %d", c.Role, j));
      }
    }
  }
  VM_CHECK(checkKeys(pc.Keys));
  VM_CHECK(checkKeys(dt.Keys));
  if (!oneOf(pc.Name.Prompt.Align, {"left", "right"})) {
    return errs::fail(gofmt::sprintf("prompt alignment %q", pc.Name.Prompt.Align));
  }
  if (!oneOf(Words.TipFont, {"text", "install"})) {
    return errs::fail(gofmt::sprintf("tip font %q", Words.TipFont));
  }
  if (Hover && (Hover->Font != "text" || !oneOf(Hover->Lines, {"authored", "wrapped"}))) {
    return errs::fail(gofmt::sprintf("hover font %q, lines %q", Hover->Font, Hover->Lines));
  }
  if (dt.Reset.empty()) return errs::fail("no reset rule");
  if ((dt.Commands.size() == 4) != !dt.Restore.empty()) {
    return errs::fail(
        gofmt::sprintf("%d restore rules for %d commands", dt.Restore.size(), dt.Commands.size()));
  }
  for (const auto* rules : {&dt.Reset, &dt.Restore}) {
    for (const GeneratorReset& r : *rules) {
      if (!oneOf(r.Values, {"template", "start"}) ||
          !oneOf(r.Skill, {"keep", "default", "preset"})) {
        return errs::fail(gofmt::sprintf("reset %q/%q", r.Values, r.Skill));
      }
    }
  }
  for (const auto* focus : {&pc.Focus, &dt.Focus}) {
    for (const std::string& n : *focus) {
      if (!generatorControlNamed(n)) {
        return errs::fail(gofmt::sprintf("focus names %s", quotedList(*focus)));
      }
    }
  }
  if (pc.Sparkle) {
    const GeneratorSparkle& s = *pc.Sparkle;
    if (s.StepMS < 1 || (s.Tour.empty() && s.Within.empty())) {
      return errs::fail(gofmt::sprintf("sparkle step %d ms, %d tour points, %d controls", s.StepMS,
                                       s.Tour.size(), s.Within.size()));
    }
    for (const std::string& n : s.Within) {
      if (!generatorControlNamed(n)) {
        return errs::fail(gofmt::sprintf("sparkle names %s", quotedList(s.Within)));
      }
    }
  }
  for (const GeneratorLoop& l : pc.Loops) {
    if (l.Count < 1 || l.PeriodMS < 1) {
      return errs::fail(gofmt::sprintf("loop %s: %d members, %d ms", l.Key, l.Count, l.PeriodMS));
    }
  }
  return {};
}

Result<GeneratorDescription> DecodeGenerator(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  GeneratorDescription d;
  auto decoded = [&]() -> Status {
    VM_TRY(const Json doc, jsonbind::parse(text, jsonbind::Trailing::Allow));
    return read(doc, "", d);
  }();
  if (!decoded) return errs::fail(gofmt::errorf("generator description: %w", decoded.error()));
  if (!jsonbind::parse(text, jsonbind::Trailing::Refuse)) {
    return errs::fail(gofmt::sprintf("generator description %s: trailing data", d.Generator));
  }
  if (auto st = d.validate(); !st) {
    return errs::fail(gofmt::errorf("generator description %s: %w", d.Generator, st.error()));
  }
  return d;
}

GeneratorDescription mustDecodeGenerator(std::span<const std::uint8_t> bytes) {
  auto d = DecodeGenerator(bytes);
  if (!d) {
    std::fprintf(stderr, "%s\n", d.error().message().c_str());
    std::abort();
  }
  return std::move(*d);
}

const GeneratorDescription* generatorNamed(std::string_view name) {
  static const gameid::PerGame<GeneratorDescription> table{
      {mustDecodeGenerator(embedded::ui_generators_kes1_json),
       mustDecodeGenerator(embedded::ui_generators_kes2_json)}};
  const std::optional<gameid::GameId> game = gameid::Parse(name);
  return game ? &table[*game] : nullptr;
}

Result<std::string> chargenTextAt(const installtext::TextTable* table, std::string_view table_name,
                                  std::int64_t index) {
  if (table != nullptr && index >= 0 && index < table->Lines()) {
    if (auto line = table->At(static_cast<int>(index))) return *line;
  }
  return errs::fail(gofmt::sprintf("%s slot %d is absent", table_name, index));
}

Result<std::vector<std::string>> heroPictureNames(const vfs::EntrySource* src,
                                                  const GeneratorDescription* description,
                                                  const installtext::TextCode& code) {
  if (description == nullptr) return errs::fail("no generator description");
  const std::string& path = description->Words.Names;
  const installtext::LineText t =
      installtext::installText(src, installtext::textrows::table.with(path), code);
  if (t.err) return errs::fail(*t.err);
  const std::optional<installtext::TextTable> names = t.table();
  std::vector<std::string> out;
  for (const GeneratorHero& h : description->PreCreate.Heroes) {
    VM_TRY(std::string name, chargenTextAt(names ? &*names : nullptr, path, h.NameLine));
    out.push_back(std::move(name));
  }
  return out;
}

Result<std::array<std::string, 4>> heroNames(const vfs::EntrySource* src,
                                             const installtext::TextCode& code,
                                             const base::Edition& edition) {
  return heroNames(src, code, generatorNamed(edition.Generator));
}

Result<std::array<std::string, 4>> heroNames(const vfs::EntrySource* src,
                                             const installtext::TextCode& code,
                                             const GeneratorDescription* d) {
  VM_TRY(const std::vector<std::string> names, heroPictureNames(src, d, code));
  std::array<std::string, 4> out;
  std::array<bool, 4> given{};
  for (std::size_t i = 0; i < d->PreCreate.Heroes.size(); ++i) {
    const GeneratorHero& h = d->PreCreate.Heroes[i];
    // Bounded before the picture's number is made of them: a description built by hand has
    // not been through validation.
    const bool sound = i < 4 && h.Sex >= 0 && h.Sex <= 1 && h.Class >= 0 && h.Class <= 1;
    const std::size_t c = sound ? static_cast<std::size_t>(2 * h.Sex + h.Class) : 0;
    if (!sound || given[c]) {
      return errs::fail(gofmt::sprintf(
          "generator %s: hero %d is not one of four sex and class pictures", d->Generator, i));
    }
    given[c] = true;
    out[c] = names[i];
  }
  return out;
}

}  // namespace vellmark::screens
