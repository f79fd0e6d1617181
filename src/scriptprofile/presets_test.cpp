#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "scriptprofile/catalogue.h"

namespace vellmark::scriptprofile {
namespace {

Op opOf(Ops dialect, bool condition, std::uint32_t id) {
  const auto [o, found] = OpRow(dialect, condition, id);
  EXPECT_TRUE(found) << id;
  return o;
}

// The row of an operation with that word, the nth of several with the same word.
WizardPreset rowOf(const Op& o, const std::string& word, int nth = 0) {
  for (const WizardPreset& p : o.ReadyPresets()) {
    if (p.Word == word && nth-- == 0) return p;
  }
  ADD_FAILURE() << "no row " << word << " on " << o.ID;
  return {};
}

std::vector<Slot> usedSlots(const WizardSlots& s) {
  std::vector<Slot> out;
  for (const Slot& slot : s.Slots) {
    if (slot.Type != 0) out.push_back(slot);
  }
  return out;
}

using Pins = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(WizardPresets, RowsPinTheirFixedValuesOnTheLastSlots) {
  struct Case {
    const char* name;
    bool condition;
    std::uint32_t id;
    const char* word;
    int nth;
    std::uint32_t value;
    std::vector<Slot> slots;  // the slots left to fill, in order
    Pins pins;
  };
  const Case cases[] = {
      {"health pins the selector",
       true,
       4,
       "editor.wizard.c.health",
       0,
       0,
       {{4, "unit"}},
       {{1, 6}}},
      {"always pins its only slot", true, 65538, "editor.wizard.c.always", 0, 0, {}, {{1, 1}}},
      {"the file dialogue appends a source and pins both",
       false,
       2,
       "editor.wizard.a.dialog",
       1,
       0,
       {},
       {{1, 0}, {1, 1}}},
      {"the page dialogue fills its message",
       false,
       2,
       "editor.wizard.a.dialog",
       0,
       0,
       {{1, "message"}},
       {}},
      {"an attack order keeps the group in the last slot",
       false,
       6,
       "editor.wizard.a.order.attack",
       0,
       10,
       {{7, "command"}, {4, "unit"}, {2, "group"}},
       {}},
      {"action 7 takes the wizard's signature",
       false,
       7,
       "editor.wizard.a.action7",
       0,
       0,
       {{3, "player"}, {1, "value"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Op o = opOf(0, c.condition, c.id);
    const WizardSlots built = rowOf(o, c.word, c.nth).Slots(o, c.value);
    EXPECT_TRUE(built.OK);
    EXPECT_EQ(usedSlots(built), c.slots);
    EXPECT_EQ(built.Pins, c.pins);
  }
  // The attack order's group sits at index 9, after the unused slots between.
  const Op group = opOf(0, false, 6);
  const WizardSlots attack = rowOf(group, "editor.wizard.a.order.attack").Slots(group, 10);
  EXPECT_EQ(attack.Slots[9], (Slot{2, "group"}));
  EXPECT_EQ(attack.Slots[2], Slot{});
}

TEST(WizardPresets, RowsThatDoNotFitAreRefused) {
  const Op group = opOf(0, false, 6);
  WizardPreset attack = rowOf(group, "editor.wizard.a.order.attack");
  // The group slot at index 9 makes ten used slots: no room for one more.
  attack.ExtraSlots = {{1, "extra"}};
  const WizardSlots full = attack.Slots(group, 10);
  EXPECT_FALSE(full.OK);
  EXPECT_TRUE(full.Pins.empty());
  EXPECT_EQ(full.Slots[0], (Slot{7, "command"}));

  // More fixed values than used slots.
  const Op alive = opOf(0, true, 5);
  WizardPreset dead = rowOf(alive, "editor.wizard.c.unitdead");
  dead.Fixed = {1, 2};
  const WizardSlots over = dead.Slots(alive, 0);
  EXPECT_FALSE(over.OK);
  EXPECT_TRUE(over.Pins.empty());
  EXPECT_EQ(over.Slots[0], (Slot{4, "unit"}));

  // A grouped operation for a value it has no variant of, and an operation with no slots at all.
  EXPECT_FALSE(rowOf(group, "editor.wizard.a.order").Slots(group, 99).OK);
  const Op form = opOf(0, false, 65539);
  EXPECT_FALSE(WizardPreset{}.Slots(form, 0).OK);
}

TEST(WizardPresets, ReadyRowsComeFromTheListOrOneGenericRow) {
  WizardPreset generic_check;
  generic_check.ChooseCmp = true;
  generic_check.Right = 1;
  generic_check.Compared = "value";
  WizardPreset teleport;
  teleport.Order = 35;
  teleport.Word = "editor.second.action.25.teleport";
  teleport.Command = 23;
  struct Case {
    const char* name;
    Ops dialect;
    bool condition;
    std::uint32_t id;
    std::vector<WizardPreset> rows;
  };
  const Case cases[] = {
      {"a present empty list", 0, true, 12, {}},
      {"an empty list on an action", 0, false, 26, {}},
      {"not offered", 0, true, 22, {}},
      {"the program's own operation", 0, false, 16640, {}},
      {"an id at 65538 or above", 1, true, 65538, {}},
      {"an unread effect", 1, false, 65538, {}},
      {"a generic check", 1, true, 4, {generic_check}},
      {"a generic action", 1, false, 2, {WizardPreset{}}},
      {"the second game's teleport", 1, false, 25, {teleport}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(opOf(c.dialect, c.condition, c.id).ReadyPresets(), c.rows);
  }
  // The second game's teleport row builds on its variant: the default and the followed cell
  // stay for the editor, no value is pinned.
  const Op cell = opOf(1, false, 25);
  const WizardSlots built = teleport.Slots(cell, 23);
  EXPECT_TRUE(built.OK);
  EXPECT_EQ(built.Slots[0], (Slot{1, "event"}));
  EXPECT_TRUE(built.Pins.empty());
}

// Every row the wizard lists builds for the values it is asked with, names only slots the row
// holds in its fields, and the rows of a list are numbered without gaps or repeats.
TEST(WizardPresets, EveryListedRowBuilds) {
  for (Ops d : {0, 1}) {
    for (bool c : {true, false}) {
      std::vector<int> orders;
      for (const Op& o : OpRows(d, c)) {
        if (!o.Presets) continue;
        for (const WizardPreset& p : *o.Presets) {
          SCOPED_TRACE(testing::Message() << int(d) << (c ? " check " : " action ") << o.ID << " "
                                          << p.Word << " " << p.Order);
          orders.push_back(p.Order);
          std::vector<std::uint32_t> values = {p.Command};
          if (o.Grouped) {
            values.clear();
            for (std::uint32_t v : o.Values()) {
              if (p.Command == 0 || v == p.Command) values.push_back(v);
            }
          }
          ASSERT_FALSE(values.empty());
          for (std::uint32_t v : values) {
            const WizardSlots built = p.Slots(o, v);
            EXPECT_TRUE(built.OK) << v;
            EXPECT_EQ(built.Pins.size(), p.Fixed.size());
            for (const auto& [role, kind] : p.Fields) {
              EXPECT_TRUE(std::ranges::any_of(built.Slots, [&](const Slot& s) {
                return s.Type != 0 && s.Role == role;
              })) << role;
              EXPECT_FALSE(kind.empty());
            }
          }
        }
      }
      if (d != 0) continue;
      std::ranges::sort(orders);
      std::vector<int> want(orders.size());
      for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<int>(i) + 1;
      EXPECT_EQ(orders, want) << (c ? "checks" : "actions");
    }
  }
}

}  // namespace
}  // namespace vellmark::scriptprofile
