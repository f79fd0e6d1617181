// The operation lists of both games, the group-command variants and the indexes over them.
#include "scriptprofile/catalogue.h"

#include <algorithm>
#include <tuple>

#include "scriptprofile/vocabulary.h"

namespace vellmark::scriptprofile {
namespace {

std::vector<Slot> sig() {
  return {};
}

template <typename... Lists>
std::vector<Slot> sig(const std::vector<Slot>& first, const Lists&... rest) {
  std::vector<Slot> out = first;
  (out.insert(out.end(), rest.begin(), rest.end()), ...);
  return out;
}

std::vector<Slot> number(std::string role) {
  return {{1, std::move(role)}};
}
std::vector<Slot> player(std::string role) {
  return {{3, std::move(role)}};
}
std::vector<Slot> unit(std::string role) {
  return {{4, std::move(role)}};
}
std::vector<Slot> cell(std::string role) {
  return {{5, std::move(role)}, {6, ""}};
}
const std::vector<Slot>& groupSlot() {
  static const std::vector<Slot> s{{2, "group"}};
  return s;
}
const std::vector<Slot>& itemSlot() {
  static const std::vector<Slot> s{{8, "item"}};
  return s;
}
const std::vector<Slot>& structureSlot() {
  static const std::vector<Slot> s{{9, "structure"}};
  return s;
}

std::string defaultWord(Ops dialect, bool condition, std::uint32_t id) {
  if (dialect == 1) return secondWord(condition, id);
  return std::string(condition ? "editor.check.op" : "editor.action.op") + std::to_string(id);
}

Op op(std::uint32_t id, std::string name, std::string word, bool decoded, bool offered,
      bool vellmark, bool reg, Shape shape, std::optional<std::vector<Slot>> signature) {
  Op o;
  o.ID = id;
  o.Name = std::move(name);
  o.Word = std::move(word);
  o.Decoded = decoded;
  o.Offered = offered;
  o.Vellmark = vellmark;
  o.Register = reg;
  o.Shape = shape;
  o.Signature = std::move(signature);
  return o;
}

// The group command's variants; the second game words them.
std::vector<Variant> groupVariants(Ops dialect) {
  const std::vector<Slot> range = dialect == 0 ? number("range") : number("value");
  std::vector<Variant> v = {
      {.Value = 1, .Signature = number("value")},
      {.Value = 2, .Signature = cell("cell")},
      {.Value = 3, .Signature = sig()},
      {.Value = 4, .Signature = cell("cell")},
      {.Value = 5, .Signature = cell("cell")},
      {.Value = 10, .Signature = unit("unit")},
      {.Value = 11, .Signature = sig(unit("unit"), range)},
      {.Value = 14, .Signature = cell("cell")},
      {.Value = 15, .Signature = sig(groupSlot(), unit("unit"), range)},
      {.Value = 17, .Signature = sig()},
      {.Value = 18, .Signature = dialect == 0 ? sig() : number("value")},
  };
  if (dialect == 1) return *worded(std::move(v), "editor.second.command.%d");
  return v;
}

std::vector<Op> firstChecks() {
  std::vector<Op> v;
  v.push_back(
      op(1, "Group count", defaultWord(0, true, 1), true, true, false, false, 0, sig(groupSlot())));
  v.push_back(op(2, "Unit in box", defaultWord(0, true, 2), true, true, false, false, 1,
                 sig(unit("unit"), cell("corner"), cell("corner2"))));
  v.push_back(op(3, "Unit in distance square", defaultWord(0, true, 3), true, true, false, false, 2,
                 sig(unit("unit"), cell("cell"), number("radius"))));
  v.push_back(op(4, "Unit field (selector 6)", defaultWord(0, true, 4), true, true, false, false, 0,
                 sig(unit("unit"), number("selector"))));
  v.push_back(
      op(5, "Unit alive", defaultWord(0, true, 5), true, true, false, false, 0, sig(unit("unit"))));
  v.push_back(op(6, "Distance between units", defaultWord(0, true, 6), true, true, false, false, 3,
                 sig(unit("unit"), unit("unit2"))));
  v.push_back(op(7, "Point to unit distance", defaultWord(0, true, 7), true, true, false, false, 4,
                 sig(unit("unit"), cell("cell"))));
  v.push_back(op(8, "Player population", defaultWord(0, true, 8), true, true, false, false, 0,
                 sig(player("player"))));
  v.push_back(op(9, "Unit target ID", defaultWord(0, true, 9), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(10, "Player relation", defaultWord(0, true, 10), true, true, false, false, 0,
                 sig(player("player"), player("player2"))));
  v.push_back(op(11, "No-write arm", defaultWord(0, true, 11), true, true, false, false, 0, sig()));
  v.push_back(op(12, "Item presence", defaultWord(0, true, 12), true, true, false, false, 0,
                 sig(unit("unit"), itemSlot())));
  v.push_back(op(13, "No-write arm", defaultWord(0, true, 13), true, true, false, false, 0, sig()));
  v.push_back(op(14, "Sack at cell", defaultWord(0, true, 14), true, true, false, false, 0,
                 sig(cell("cell"))));
  v.push_back(op(15, "Nearest player unit distance", defaultWord(0, true, 15), true, true, false,
                 false, 4, sig(player("player"), cell("cell"))));
  v.push_back(op(16, "Item to point distance", defaultWord(0, true, 16), true, true, false, false,
                 4, sig(unit("unit"), itemSlot(), cell("cell"))));
  v.push_back(op(17, "Item presence", defaultWord(0, true, 17), true, true, false, false, 0,
                 sig(unit("unit"), itemSlot())));
  v.push_back(op(18, "Lose if unit dies", defaultWord(0, true, 18), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(19, "Read variable", defaultWord(0, true, 19), true, true, false, true, 0,
                 sig(number("variable"))));
  v.push_back(op(20, "", "", false, false, false, false, 0, sig(player("player"))));
  v.push_back(op(21, "Structure field", defaultWord(0, true, 21), true, true, false, false, 0,
                 sig(structureSlot())));
  v.push_back(op(22, "Move object check", defaultWord(0, true, 22), true, false, false, false, 0,
                 sig(cell("cell"), cell("cell2"))));
  v.push_back(op(65538, "Constant / variable preset", defaultWord(0, true, 65538), true, true,
                 false, false, 0, sig(number("value"))));
  v.push_back(op(16641, "Health below (Vellmark)", defaultWord(0, true, 16641), true, true, true,
                 false, 0, sig(unit("unit"), number("health"))));
  v.push_back(op(16645, "Unit changed its cell", defaultWord(0, true, 16645), true, false, true,
                 false, 0, sig(unit("unit"))));
  v.push_back(op(16642, "Read global (Vellmark)", defaultWord(0, true, 16642), true, false, true,
                 false, 0, sig(number("global"))));
  return v;
}

std::vector<Op> firstActions() {
  std::vector<Op> v;
  v.push_back(op(1, "", "", false, false, false, false, 0, sig()));
  v.push_back(op(2, "Send message", defaultWord(0, false, 2), true, true, false, false, 0,
                 sig(number("message"))));
  v.push_back(op(3, "Set variable", defaultWord(0, false, 3), true, true, false, true, 0,
                 sig(number("variable"), number("value"))));
  v.push_back(op(4, "Win", defaultWord(0, false, 4), true, true, false, false, 0, sig()));
  v.push_back(op(5, "Lose", defaultWord(0, false, 5), true, true, false, false, 0, sig()));
  v.push_back(
      op(6, "Group command", defaultWord(0, false, 6), true, true, false, false, 0, std::nullopt));
  v.back().Grouped = true;
  v.back().Fallback = 3;
  v.push_back(op(7, "Set formation", "", false, true, false, false, 0, std::nullopt));
  v.back().WizardSignature = sig(player("player"), number("value"));
  v.push_back(op(8, "Increment variable", defaultWord(0, false, 8), true, true, false, true, 0,
                 sig(number("variable"))));
  v.push_back(op(9, "No-op arm", defaultWord(0, false, 9), true, false, false, false, 0, sig()));
  v.push_back(op(10, "Set relation", defaultWord(0, false, 10), true, true, false, false, 0,
                 sig(number("player"), number("player2"), number("value"))));
  v.push_back(op(11, "", defaultWord(0, false, 11), true, false, false, false, 0,
                 sig(unit("unit"), unit("unit2"), itemSlot())));
  v.push_back(op(12, "Create item", defaultWord(0, false, 12), true, true, false, false, 0,
                 sig(unit("unit"), itemSlot())));
  v.push_back(op(13, "Take item", defaultWord(0, false, 13), true, true, false, false, 0,
                 sig(unit("unit"), itemSlot())));
  v.push_back(op(16, "Take unit off map", defaultWord(0, false, 16), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(17, "Return unit to map", defaultWord(0, false, 17), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(18, "Replace unit on map", defaultWord(0, false, 18), true, true, false, false, 0,
                 sig(unit("unit"), unit("unit2"))));
  v.push_back(op(19, "Give unit to player", defaultWord(0, false, 19), true, true, false, false, 0,
                 sig(unit("unit"), player("player"))));
  v.push_back(op(20, "Drop inventory", defaultWord(0, false, 20), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(21, "Cast at cell", defaultWord(0, false, 21), true, true, false, false, 0,
                 sig(cell("cell"), cell("cell2"), number("spell"), number("power"))));
  v.push_back(op(22, "Give group to player", defaultWord(0, false, 22), true, true, false, false, 0,
                 sig(groupSlot(), player("player"))));
  v.push_back(op(23, "Give money to player", defaultWord(0, false, 23), true, true, false, false, 0,
                 sig(player("player"), number("money"))));
  v.push_back(op(24, "Cast at unit", defaultWord(0, false, 24), true, true, false, false, 0,
                 sig(cell("cell"), unit("unit"), number("spell"), number("power"))));
  v.push_back(op(25, "Set cell tail", defaultWord(0, false, 25), true, true, false, false, 0,
                 sig(number("spell"), number("power"), cell("cell"))));
  v.push_back(op(26, "Set structure field", defaultWord(0, false, 26), true, true, false, false, 0,
                 sig(structureSlot(), number("value"))));
  v.push_back(op(27, "Move unit", defaultWord(0, false, 27), true, false, false, false, 0,
                 sig(unit("unit"), cell("cell"))));
  v.push_back(op(28, "Give entire inventory", defaultWord(0, false, 28), true, true, false, false,
                 0, sig(unit("unit"), unit("unit2"))));
  v.push_back(op(29, "Set cell effect duration", defaultWord(0, false, 29), true, true, false,
                 false, 0, sig(cell("cell"), number("spell"), number("time"))));
  v.push_back(op(30, "Set unit effect duration", defaultWord(0, false, 30), true, true, false,
                 false, 0, sig(unit("unit"), number("spell"), number("time"))));
  v.push_back(op(32, "Take group off map", defaultWord(0, false, 32), true, true, false, false, 0,
                 sig(groupSlot())));
  v.push_back(op(33, "Return group to map", defaultWord(0, false, 33), true, true, false, false, 0,
                 sig(groupSlot())));
  v.push_back(op(34, "Set unit field", defaultWord(0, false, 34), true, true, false, false, 0,
                 sig(unit("unit"), number("selector"), number("value"))));
  v.push_back(op(65538, "Drop location (build time)", defaultWord(0, false, 65538), true, true,
                 false, false, 0, sig(cell("cell"))));
  v.back().CopyRefused = "editor.trigger.copydropzone";
  v.push_back(
      op(65539, "Object form (build time)", "", false, true, false, false, 0, std::nullopt));
  v.push_back(op(16640, "Set undying (Vellmark)", defaultWord(0, false, 16640), true, true, true,
                 false, 0, sig(unit("unit"), number("undying"))));
  v.push_back(op(16643, "Set global (Vellmark)", defaultWord(0, false, 16643), true, false, true,
                 false, 0, sig(number("global"), number("value"))));
  v.push_back(op(16644, "Add to global (Vellmark)", defaultWord(0, false, 16644), true, false, true,
                 false, 0, sig(number("global"), number("delta"))));
  v.push_back(op(16646, "Teleport (Vellmark)", defaultWord(0, false, 16646), true, true, true,
                 false, 0, sig(cell("source"), cell("cell2"))));
  return v;
}

std::vector<Op> secondChecks() {
  std::vector<Op> v;
  v.push_back(op(1, "Group member count", defaultWord(1, true, 1), true, true, false, false, 0,
                 sig(groupSlot())));
  v.push_back(op(2, "Unit in rectangle", defaultWord(1, true, 2), true, true, false, false, 0,
                 sig(unit("unit"), cell("corner"), cell("corner2"))));
  v.push_back(op(4, "Unit field by selector", defaultWord(1, true, 4), true, true, false, false, 0,
                 sig(unit("unit"), number(""))));
  v.push_back(op(5, "Unit state is not 16", defaultWord(1, true, 5), true, true, false, false, 0,
                 sig(unit("unit"))));
  v.push_back(op(6, "Location metric between units", defaultWord(1, true, 6), true, true, false,
                 false, 0, sig(unit("unit"), unit("unit2"))));
  v.push_back(op(7, "Location metric from unit to cell", defaultWord(1, true, 7), true, true, false,
                 false, 0, sig(unit("unit"), cell("cell"))));
  v.push_back(op(8, "Member count of a player's groups", defaultWord(1, true, 8), true, true, false,
                 false, 0, sig(player("player"))));
  v.push_back(op(9, "Unit's kind-5 record word", defaultWord(1, true, 9), true, true, false, false,
                 0, sig(unit("unit"))));
  v.push_back(op(10, "Relation between players", defaultWord(1, true, 10), true, true, false, false,
                 0, sig(player("player"), player("player2"))));
  v.push_back(op(14, "Terrain test at cell", defaultWord(1, true, 14), true, true, false, false, 0,
                 sig(cell("cell"))));
  v.push_back(op(15, "Nearest metric from a player's units to cell", defaultWord(1, true, 15), true,
                 true, false, false, 0, sig(player("player"), cell("cell"))));
  v.push_back(op(16, "Metric from a unit's item to cell", defaultWord(1, true, 16), true, true,
                 false, false, 0, sig(unit("unit"), itemSlot(), cell("cell"))));
  v.push_back(op(17, "Unit holds item", defaultWord(1, true, 17), true, true, false, false, 0,
                 sig(unit("unit"), itemSlot())));
  v.push_back(op(18, "Failure counter while unit is in state 16", defaultWord(1, true, 18), true,
                 true, false, false, 0, sig(unit("unit"))));
  v.push_back(op(19, "Map register", defaultWord(1, true, 19), true, true, false, true, 0,
                 sig(number("variable"))));
  v.push_back(op(21, "Word 0x42 of the object with a type-4 id", defaultWord(1, true, 21), true,
                 true, false, false, 0, sig(sig({{9, ""}}))));
  v.push_back(op(23, "Scenario variable", defaultWord(1, true, 23), true, true, false, false, 0,
                 sig(number(""))));
  v.push_back(op(24, "Scenario variable 752+n", defaultWord(1, true, 24), true, true, false, false,
                 0, sig(number(""))));
  v.push_back(op(25, "Cell effect layer present", defaultWord(1, true, 25), true, true, false,
                 false, 0, sig(cell("cell"), number(""))));
  v.push_back(op(26, "Unit effect active", defaultWord(1, true, 26), true, true, false, false, 0,
                 sig(unit("unit"), number(""))));
  v.push_back(op(27, "Unit tile position", defaultWord(1, true, 27), true, true, false, false, 0,
                 std::nullopt));
  v.push_back(op(16645, "Unit changed its cell", "editor.check.op16645", true, false, true, false,
                 0, sig(unit("unit"))));
  v.push_back(op(65538, "Compiler parameter", defaultWord(1, true, 65538), true, true, false, false,
                 0, std::nullopt));
  return v;
}

std::vector<Op> secondActions() {
  std::vector<Op> v;
  v.push_back(
      op(2, "Send event", defaultWord(1, false, 2), true, true, false, false, 0, sig(number(""))));
  v.push_back(op(3, "Set map register", defaultWord(1, false, 3), true, true, false, true, 0,
                 sig(number("variable"), number("value"))));
  v.push_back(op(4, "Win: add to win counter", defaultWord(1, false, 4), true, true, false, false,
                 0, sig()));
  v.push_back(op(5, "Lose: store failure reason", defaultWord(1, false, 5), true, true, false,
                 false, 0, sig(number("reason"))));
  v.push_back(op(6, "Group arm by selector", defaultWord(1, false, 6), true, true, false, false, 0,
                 std::nullopt));
  v.back().Grouped = true;
  v.back().Fallback = 3;
  v.push_back(op(8, "Increment map register", defaultWord(1, false, 8), true, true, false, true, 0,
                 sig(number("variable"))));
  v.push_back(op(10, "Set relation", defaultWord(1, false, 10), true, true, false, false, 0,
                 sig(number(""), number(""), number("value"))));
  v.push_back(op(12, "Build item into unit's bag", defaultWord(1, false, 12), true, true, false,
                 false, 0, sig(unit("unit"), itemSlot())));
  v.push_back(op(13, "Take item out of unit's bag and destroy it", defaultWord(1, false, 13), true,
                 true, false, false, 0, sig(unit("unit"), itemSlot())));
  v.push_back(op(16, "Take unit off the map", defaultWord(1, false, 16), true, true, false, false,
                 0, sig(unit("unit"))));
  v.push_back(op(17, "Put unit back on the map", defaultWord(1, false, 17), true, true, false,
                 false, 0, sig(unit("unit"))));
  v.push_back(op(18, "Replace unit by the second unit", defaultWord(1, false, 18), true, true,
                 false, false, 0, sig(unit("unit"), unit("unit2"))));
  v.push_back(op(19, "Give unit to player", defaultWord(1, false, 19), true, true, false, false, 0,
                 sig(unit("unit"), player("player"))));
  v.push_back(op(20, "Drop unit's bag as a sack", defaultWord(1, false, 20), true, true, false,
                 false, 0, sig(unit("unit"))));
  v.push_back(op(21, "Cast spell from cell at cell", defaultWord(1, false, 21), true, true, false,
                 false, 0, sig(cell("cell"), cell("cell2"), number("spell"), number("power"))));
  v.push_back(op(22, "Give each group member to player", defaultWord(1, false, 22), true, true,
                 false, false, 0, sig(groupSlot(), player("player"))));
  v.push_back(op(23, "Add gold to player", defaultWord(1, false, 23), true, true, false, false, 0,
                 sig(player("player"), number("money"))));
  v.push_back(op(24, "Cast spell from cell at unit", defaultWord(1, false, 24), true, true, false,
                 false, 0, sig(cell("cell"), unit("unit"), number("spell"), number("power"))));
  v.push_back(op(25, "Cell descriptor of eight bytes", defaultWord(1, false, 25), true, true, false,
                 false, 0, sig(number(""), number(""), cell("cell"), cell("cell2"), cell(""))));
  v.back().EffectUnread = true;
  v.push_back(op(28, "Move unit's bag into the second unit's bag", defaultWord(1, false, 28), true,
                 true, false, false, 0, sig(unit("unit"), unit("unit2"))));
  v.push_back(op(29, "Set time left of a spell's area effects at cell", defaultWord(1, false, 29),
                 true, true, false, false, 0, sig(cell("cell"), number("spell"), number("time"))));
  v.push_back(op(30, "Set duration of a spell's effects on unit", defaultWord(1, false, 30), true,
                 true, false, false, 0, sig(unit("unit"), number("spell"), number("time"))));
  v.push_back(op(31, "Set group's Outpost return countdown", defaultWord(1, false, 31), true, true,
                 false, false, 0, sig(groupSlot(), number("countdown"))));
  v.push_back(op(32, "Take each group member off the map", defaultWord(1, false, 32), true, true,
                 false, false, 0, sig(groupSlot())));
  v.push_back(op(33, "Put each group member back on the map", defaultWord(1, false, 33), true, true,
                 false, false, 0, sig(groupSlot())));
  v.push_back(op(34, "Set unit health, defence or absorption", defaultWord(1, false, 34), true,
                 true, false, false, 0, sig(unit("unit"), number(""), number("value"))));
  v.push_back(op(35, "Set scenario variable", defaultWord(1, false, 35), true, true, false, false,
                 0, sig(number(""), number("value"))));
  v.push_back(op(36, "Set scenario state 752+n", defaultWord(1, false, 36), true, true, false,
                 false, 0, sig(number(""), number("value"))));
  v.push_back(op(38, "Take item out of listed units' bags", defaultWord(1, false, 38), true, true,
                 false, false, 0, sig(itemSlot())));
  v.push_back(op(39, "Clear group forced activity", defaultWord(1, false, 39), true, true, false,
                 false, 0, sig(groupSlot())));
  v.push_back(op(65538, "Compiler parameter", defaultWord(1, false, 65538), true, true, false,
                 false, 0, sig(cell(""))));
  v.back().CopyNamed = true;
  v.back().EffectUnread = true;
  return v;
}
}  // namespace

namespace detail {
// Gives the operations of the lists their wizard rows.
void attachPresets(std::array<std::array<std::vector<Op>, 2>, 2>& lists);
}  // namespace detail

namespace {

struct Tables {
  std::array<std::array<std::vector<Op>, 2>, 2> lists;  // [dialect][condition]
  std::map<std::tuple<Ops, bool, std::uint32_t>, std::size_t> index;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables x;
    x.lists[0][1] = firstChecks();
    x.lists[0][0] = firstActions();
    x.lists[1][1] = secondChecks();
    x.lists[1][0] = secondActions();
    for (Ops d : {0, 1}) {
      for (bool c : {true, false}) {
        for (Op& o : x.lists[d][c ? 1 : 0]) {
          o.Ops = d;
          o.Condition = c;
          if (o.Grouped) o.Variants = groupVariants(d);
        }
      }
    }
    for (Op& o : x.lists[1][0]) {
      if (o.ID != 25) continue;
      o.Variants = {{.Value = 23,
                     .Name = "Teleport",
                     .Word = "editor.second.action.25.teleport",
                     .Signature = sig(number("event"), number("unreadpower"), cell("entry"),
                                      cell("source"), cell("exit")),
                     .Defaults = {{1, 255}},
                     .Follows = {{4, 2}}}};
    }
    detail::attachPresets(x.lists);
    for (Ops d : {0, 1}) {
      for (bool c : {true, false}) {
        const auto& list = x.lists[d][c ? 1 : 0];
        for (std::size_t i = 0; i < list.size(); ++i) x.index[{d, c, list[i].ID}] = i;
      }
    }
    return x;
  }();
  return t;
}

}  // namespace

std::pair<Variant, bool> Op::Variant(std::uint32_t value) const {
  for (const scriptprofile::Variant& v : Variants) {
    if (v.Value == value) return {v, true};
  }
  return {{}, false};
}

std::vector<std::uint32_t> Op::Values() const {
  std::vector<std::uint32_t> out;
  for (const scriptprofile::Variant& v : Variants) out.push_back(v.Value);
  return out;
}

std::pair<std::array<Slot, 10>, bool> Op::Slots(std::uint32_t value) const {
  std::array<Slot, 10> out{};
  const auto [variant, found] = Variant(value);
  std::vector<Slot> list;
  if (Grouped) {
    if (!found) return {out, false};
    list.push_back({7, "command"});
    list.insert(list.end(), variant.Signature.begin(), variant.Signature.end());
    const bool has_group = std::any_of(variant.Signature.begin(), variant.Signature.end(),
                                       [](const Slot& s) { return s.Type == 2; });
    if (!has_group) {
      list.resize(std::max<std::size_t>(list.size(), 10));
      list[9] = {2, "group"};
    }
  } else {
    if (!HasSignature()) return {out, false};
    list = found ? variant.Signature : *Signature;
  }
  for (std::size_t i = 0; i < list.size() && i < out.size(); ++i) out[i] = list[i];
  return {out, true};
}

std::pair<Op, bool> OpRow(Ops dialect, bool condition, std::uint32_t id) {
  const Tables& t = tables();
  const auto it = t.index.find({dialect, condition, id});
  if (it == t.index.end()) return {Op{}, false};
  return {t.lists[dialect][condition ? 1 : 0][it->second], true};
}

const std::vector<Op>& OpRows(Ops dialect, bool condition) {
  static const std::vector<Op> none;
  if (dialect > 1) return none;
  return tables().lists[dialect][condition ? 1 : 0];
}

std::pair<Op, bool> GroupRow(Ops dialect) {
  for (const Op& o : OpRows(dialect, false)) {
    if (o.Grouped) return {o, true};
  }
  return {Op{}, false};
}

int ExtendedOpIndex(bool condition, std::uint32_t id) {
  const ExtendedOp* e = ExtendedOpAt(condition, id);
  return e == nullptr ? -1 : static_cast<int>(e - ExtendedOps.data());
}

bool ExtendedRuns(bool condition, std::uint32_t id) {
  const ExtendedOp* e = ExtendedOpAt(condition, id);
  return e != nullptr && e->Original;
}

bool AddressesGlobal(Ops dialect, bool condition, std::uint32_t id) {
  const auto [o, found] = OpRow(dialect, condition, id);
  if (!found) return false;
  return o.Signature && !o.Signature->empty() && (*o.Signature)[0].Role == "global";
}

bool AddressesRegister(bool condition, std::uint32_t id) {
  for (Ops d : {0, 1}) {
    const auto [o, found] = OpRow(d, condition, id);
    if (found && o.Register) return true;
  }
  return false;
}

}  // namespace vellmark::scriptprofile
