// The trigger wizard's ready rows: which operation each row writes, how it is worded, which
// slots the author fills and which the row fixes, and how an existing trigger reads as the row.
#include <algorithm>
#include <map>
#include <tuple>

#include "scriptprofile/catalogue.h"

namespace vellmark::scriptprofile {
namespace {

using Key = std::tuple<Ops, bool, std::uint32_t>;  // dialect, condition, operation id

// A row with the settings most rows share: the order and its word.
WizardPreset row(int order, std::string word) {
  WizardPreset p;
  p.Order = order;
  p.Word = std::move(word);
  return p;
}

// A row whose author picks the comparison of the named compared value.
WizardPreset chosen(int order, std::string word, std::string compared, int cmp = 0,
                    std::int64_t right = 0) {
  WizardPreset p = row(order, std::move(word));
  p.ChooseCmp = true;
  p.Compared = std::move(compared);
  p.Cmp = cmp;
  p.Right = right;
  return p;
}

// An order row of the group command for one variant value.
WizardPreset order(int order_no, std::string word, std::uint32_t command, bool variant) {
  WizardPreset p = row(order_no, std::move(word));
  p.Command = command;
  p.GroupFirst = true;
  p.Variant = variant;
  return p;
}

WizardPreset with(WizardPreset p, std::map<std::string, std::string> fields) {
  p.Fields = std::move(fields);
  return p;
}

WizardPreset hinted(WizardPreset p, std::string hint) {
  p.Hint = std::move(hint);
  return p;
}

std::map<Key, std::vector<WizardPreset>> buildPresets() {
  std::map<Key, std::vector<WizardPreset>> m;
  const auto check = [&](std::uint32_t id, std::vector<WizardPreset> rows) {
    m[{0, true, id}] = std::move(rows);
  };
  const auto action = [&](std::uint32_t id, std::vector<WizardPreset> rows) {
    m[{0, false, id}] = std::move(rows);
  };

  // The first game's checks.
  check(1, {chosen(6, "editor.wizard.c.groupcount", "count")});
  {
    WizardPreset p = row(1, "editor.wizard.c.heroarea");
    p.Right = 1;
    p.Also = {{1, 0}};
    check(2, {p});
  }
  {
    WizardPreset p = with(row(3, "editor.wizard.c.unitnear"), {{"radius", "radius"}});
    p.Right = 1;
    check(3, {p});
  }
  {
    WizardPreset p = chosen(12, "editor.wizard.c.health", "health", 2);
    p.Fixed = {6};
    check(4, {p});
  }
  {
    WizardPreset dead = row(5, "editor.wizard.c.unitdead");
    dead.Also = {{1, 1}};
    WizardPreset alive = row(10, "editor.wizard.c.unitalive");
    alive.Cmp = 1;
    alive.Also = {{0, 1}};
    check(5, {dead, alive});
  }
  check(6, {hinted(chosen(4, "editor.wizard.c.unitnearunit", "radius", 5, 3),
                   "editor.wizard.c.unitnearunit.hint")});
  check(7, {chosen(11, "editor.wizard.c.unitcell", "radius", 5, 3)});
  check(8, {chosen(7, "editor.wizard.c.playercount", "count")});
  check(9, {hinted(chosen(13, "editor.wizard.c.target", "targetunit", 0, 1),
                   "editor.wizard.c.target.hint")});
  check(10, {hinted(chosen(8, "editor.wizard.c.relation", "relation"),
                    "editor.wizard.c.relation.hint")});
  check(11, {});
  check(12, {});
  check(13, {});
  {
    WizardPreset gone = row(16, "editor.wizard.c.sackgone");
    gone.RightType = 7;
    gone.Also = {{1, 1}};
    WizardPreset lies = row(17, "editor.wizard.c.sacklies");
    lies.Right = 1;
    lies.RightType = 7;
    lies.Also = {{1, 0}};
    check(14, {gone, lies});
  }
  check(15, {chosen(2, "editor.wizard.c.playernear", "radius", 5, 3)});
  check(16, {hinted(chosen(20, "editor.wizard.c.itemnear", "radius", 5, 3),
                    "editor.wizard.c.itemnear.hint")});
  {
    WizardPreset has = row(18, "editor.wizard.c.hasitem");
    has.Right = 1;
    has.RightType = 7;
    has.Also = {{1, 0}};
    WizardPreset lacks = row(19, "editor.wizard.c.lacksitem");
    lacks.RightType = 7;
    lacks.Also = {{1, 1}};
    check(17, {has, lacks});
  }
  {
    WizardPreset lose =
        hinted(chosen(14, "editor.wizard.c.lose", "value", 2, 1), "editor.wizard.c.lose.hint");
    lose.SubjectWord = "editor.wizard.s.mission";
    WizardPreset two =
        hinted(chosen(15, "editor.wizard.c.losetwo", "", 1), "editor.wizard.c.lose.hint");
    two.PeerWord = "editor.wizard.p.unit2";
    two.SubjectWord = "editor.wizard.s.mission";
    check(18, {lose, two});
  }
  {
    WizardPreset one =
        with(chosen(22, "editor.wizard.c.variable", "value"), {{"variable", "variable"}});
    WizardPreset two =
        with(chosen(23, "editor.wizard.c.variables", ""), {{"variable", "variable"}});
    two.PeerWord = "editor.wizard.p.variable2";
    check(19, {one, two});
  }
  check(21, {chosen(21, "editor.wizard.c.structure", "value", 3, 1)});
  {
    WizardPreset p = row(9, "editor.wizard.c.always");
    p.Fixed = {1};
    p.Holds = true;
    p.Right = 1;
    check(65538, {p});
  }
  {
    WizardPreset p = row(25, "editor.wizard.c.leftcell");
    p.Right = 1;
    check(16645, {p});
  }
  check(16642, {with(chosen(24, "editor.wizard.c.global", "count"), {{"global", "global"}})});

  // The first game's actions.
  {
    WizardPreset page = with(row(4, "editor.wizard.a.dialog"), {{"message", "message"}});
    page.DialogSource = "message";
    WizardPreset file = row(34, "editor.wizard.a.dialog");
    file.Variant = true;
    file.ExtraSlots = {{1, "source"}};
    file.Fixed = {0, 1};
    file.DialogSource = "file";
    action(2, {page, file});
  }
  action(3,
         {with(row(16, "editor.wizard.a.setvar"), {{"variable", "variable"}, {"value", "value"}})});
  action(4, {row(2, "editor.wizard.a.win")});
  action(5, {row(3, "editor.wizard.a.lose")});
  action(6, {order(13, "editor.wizard.a.order", 4, false),
             order(30, "editor.wizard.a.order.stand", 3, true),
             order(31, "editor.wizard.a.order.attack", 10, true),
             with(order(32, "editor.wizard.a.order.defend", 11, true), {{"range", "range"}}),
             with(order(33, "editor.wizard.a.order.follow", 15, true), {{"range", "range"}})});
  action(7, {with(row(29, "editor.wizard.a.action7"), {{"value", "value"}})});
  action(8, {with(row(15, "editor.wizard.a.addvar"), {{"variable", "variable"}})});
  action(10, {hinted(with(row(14, ""),
                          {{"player", "player"}, {"player2", "player2"}, {"value", "relation"}}),
                     "editor.wizard.a.relation.hint")});
  action(12, {row(20, "editor.wizard.a.giveitem")});
  action(13, {row(19, "editor.wizard.a.takeitem")});
  action(16, {row(8, "editor.wizard.a.unitoff")});
  action(17, {row(9, "editor.wizard.a.unitback")});
  action(18, {hinted(row(22, "editor.wizard.a.replace"), "editor.wizard.a.replace.hint")});
  action(19, {row(5, "editor.wizard.a.giveunit")});
  action(20, {});
  action(21, {hinted(with(row(24, "editor.wizard.a.castcell"),
                          {{"cell", "from"}, {"spell", "spell"}, {"power", "power"}}),
                     "editor.wizard.a.cast.hint")});
  action(22, {row(6, "editor.wizard.a.givegroup")});
  action(23, {with(row(1, ""), {{"money", "gold"}})});
  action(24, {with(row(25, "editor.wizard.a.castunit"),
                   {{"cell", "from"}, {"spell", "spell"}, {"power", "power"}})});
  action(25, {with(row(26, "editor.wizard.a.trap"), {{"spell", "spell"}, {"power", "power"}})});
  action(26, {});
  action(27, {row(7, "editor.wizard.a.move")});
  {
    WizardPreset p = with(row(21, "editor.wizard.a.giveall"), {{"unit2", "receiver"}});
    p.SubjectWord = "editor.wizard.s.items";
    action(28, {p});
  }
  action(29, {with(row(27, "editor.wizard.a.celltime"), {{"spell", "spell"}, {"time", "time"}})});
  action(30, {with(row(28, "editor.wizard.a.unittime"), {{"spell", "spell"}, {"time", "time"}})});
  action(32, {row(10, "editor.wizard.a.groupoff")});
  action(33, {row(11, "editor.wizard.a.groupback")});
  action(34, {with(row(23, "editor.wizard.a.property"),
                   {{"selector", "property"}, {"value", "value"}})});
  {
    WizardPreset p = row(12, "editor.wizard.a.drop");
    p.SubjectWord = "editor.wizard.s.mission";
    action(65538, {p});
  }
  action(16643,
         {with(row(17, "editor.wizard.a.setglobal"), {{"global", "global"}, {"value", "value"}})});
  action(16644,
         {with(row(18, "editor.wizard.a.addglobal"), {{"global", "global"}, {"delta", "delta"}})});
  action(16646, {with(row(35, "editor.wizard.a.teleport"),
                      {{"source", "teleportsource"}, {"cell2", "teleporttarget"}})});

  // The second game's.
  {
    WizardPreset p = row(0, "editor.wizard.c.leftcell");
    p.Right = 1;
    m[{1, true, 16645}] = {p};
  }
  {
    WizardPreset p = row(35, "editor.second.action.25.teleport");
    p.Command = 23;
    m[{1, false, 25}] = {p};
  }
  return m;
}

}  // namespace

namespace detail {
void attachPresets(std::array<std::array<std::vector<Op>, 2>, 2>& lists) {
  std::map<Key, std::vector<WizardPreset>> presets = buildPresets();
  for (Ops d : {0, 1}) {
    for (bool c : {true, false}) {
      for (Op& o : lists[d][c ? 1 : 0]) {
        const auto it = presets.find({d, c, o.ID});
        if (it != presets.end()) o.Presets = std::move(it->second);
      }
    }
  }
}
}  // namespace detail

std::vector<WizardPreset> Op::ReadyPresets() const {
  if (Presets) return *Presets;
  if (!Offered || !Decoded || Vellmark || EffectUnread || ID >= 65538) return {};
  WizardPreset generic;
  if (Condition) {
    generic.ChooseCmp = true;
    generic.Right = 1;
    generic.Compared = "value";
  }
  return {generic};
}

WizardSlots WizardPreset::Slots(const Op& op, std::uint32_t value) const {
  Op shown = op;
  if (!shown.Signature) shown.Signature = shown.WizardSignature;
  WizardSlots out;
  bool ok = false;
  std::tie(out.Slots, ok) = shown.Slots(value);
  std::size_t used = 0;
  for (std::size_t i = 0; i < out.Slots.size(); ++i) {
    if (out.Slots[i].Type != 0) used = i + 1;
  }
  if (!ok || used + ExtraSlots.size() > out.Slots.size()) return out;
  for (const Slot& s : ExtraSlots) out.Slots[used++] = s;
  if (Fixed.size() > used) return out;
  for (std::size_t k = 0; k < Fixed.size(); ++k) {
    Slot& s = out.Slots[used - Fixed.size() + k];
    out.Pins.emplace_back(s.Type, Fixed[k]);
    s = Slot{};
  }
  out.OK = true;
  return out;
}

}  // namespace vellmark::scriptprofile
