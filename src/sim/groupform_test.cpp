#include "sim/groupform.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/death.h"
#include "sim/groupregistry.h"
#include "sim/savedstate.h"
#include "sim/world.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// A footer as the form holds it: the 34-byte core header before it, then the payload and its
// length.
Bytes footer(const Bytes& payload) {
  Bytes b(kHeaderLen, 0xEE);
  b.insert(b.end(), payload.begin(), payload.end());
  detail::appendU32(b, static_cast<std::uint32_t>(payload.size()));
  return b;
}

// One group of one bound member (unit 5), one order of unit 5: 297 bytes, the construction
// mark after them when given.
Bytes smallPayload(int mark = -1) {
  Bytes b;
  detail::appendU32(b, 1);
  detail::appendU32(b, 9);   // ID
  detail::appendU32(b, 4);   // Selector
  b.push_back(1);            // authored
  b.insert(b.end(), 11, 0);  // reference
  detail::appendU32(b, 0);   // owner reference: key, archive, class 1, slot 2
  detail::appendU16(b, 0);
  b.push_back(1);
  detail::appendU32(b, 2);
  Bytes ai(76, 0);
  ai[ai::kOrder] = 4;
  b.insert(b.end(), ai.begin(), ai.end());
  detail::appendU32(b, 0);  // words
  detail::appendU32(b, 0);  // path
  detail::appendU32(b, 1);  // members
  detail::appendU16(b, 12);
  detail::appendU32(b, 5);
  b.push_back(1);
  detail::appendU32(b, 1);  // orders
  detail::appendU32(b, 5);
  detail::appendU32(b, 12);
  b.push_back(2);  // stood down
  b.push_back(0);
  detail::appendU32(b, 0);
  b.push_back(0);
  b.insert(b.end(), 144, 0);
  detail::appendU32(b, 0);  // patrol
  if (mark >= 0) b.push_back(static_cast<std::uint8_t>(mark));
  return b;
}

TEST(SavedGroupSection, ReadsTheLayoutAndItsConstructionMark) {
  auto split = splitSavedGroups(footer(smallPayload(2)));
  ASSERT_TRUE(split) << split.error().message();
  EXPECT_EQ(split->rest.size(), kHeaderLen);
  ASSERT_TRUE(split->table);
  const SavedGroupState& t = *split->table;
  ASSERT_EQ(t.Groups.size(), 1u);
  EXPECT_EQ(t.Groups[0].ID, 9u);
  EXPECT_EQ(t.Groups[0].Selector, 4u);
  EXPECT_TRUE(t.Groups[0].Authored);
  EXPECT_EQ(t.Groups[0].Owner, (SavedGroupReference{.Class = 1, .Owner = 2}));
  EXPECT_EQ(t.Groups[0].Members, (std::vector<SavedGroupMember>{{5, true, 12}}));
  EXPECT_EQ(t.Groups[0].ContainerID, 0u);
  ASSERT_EQ(t.Orders.size(), 1u);
  EXPECT_EQ(t.Orders[0].State, 12u);
  EXPECT_TRUE(t.Orders[0].stoodDown);
  EXPECT_FALSE(t.Orders[0].Authored);
  EXPECT_EQ(t.HighWater, 9u);
  EXPECT_TRUE(t.fresh);
  EXPECT_TRUE(t.native);

  // An imported table has no mark; a length of 0 is no table at all.
  split = splitSavedGroups(footer(smallPayload()));
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->table->fresh);
  split = splitSavedGroups(footer({}));
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->table);
  EXPECT_EQ(split->rest.size(), kHeaderLen);
}

TEST(SavedGroupSection, RefusalsNameTheFaultAndTheUnreadBytes) {
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    std::string want;
  };
  const std::string bad = "sim: invalid saved Group payload: ";
  const Case cases[] = {
      {"group count", [](Bytes& p) { p[0] = 3; },
       bad + "sim: saved Group count exceeds payload; remaining 293"},
      {"construction mode", [](Bytes& p) { p[12] = 2; },
       bad + "sim: invalid Group construction mode; remaining 284"},
      {"member binding", [](Bytes& p) { p[129] = 2; },
       bad + "sim: invalid saved Group member binding; remaining 167"},
      {"order mode", [](Bytes& p) { p[142] = 8; },
       bad + "sim: invalid actor order construction mode; remaining 154"},
      {"escort mode", [](Bytes& p) { p[148] = 2; },
       bad + "sim: invalid saved escort binding mode; remaining 148"},
      {"empty strike",
       [](Bytes& p) {
         p[142] = 4;
         p.insert(p.end(), 13, 0);
       },
       bad + "sim: invalid actor order strike record; remaining 0"},
      {"strike flags",
       [](Bytes& p) {
         p[142] = 4;
         p.insert(p.end(), 12, 0);
         p.push_back(4);
       },
       bad + "sim: invalid actor order strike record; remaining 0"},
      {"mark", [](Bytes& p) { p.push_back(3); },
       bad + "sim: invalid saved Group construction mark; remaining 0"},
      {"two bytes left",
       [](Bytes& p) {
         p.insert(p.end(), {1, 1});
       },
       bad + "<nil>; remaining 2"},
      {"order count", [](Bytes& p) { p.resize(p.size() - 2); },
       bad + "sim: saved Group count exceeds payload; remaining 161"},
  };
  for (const Case& c : cases) {
    Bytes p = smallPayload();
    c.change(p);
    EXPECT_EQ(messageOf(splitSavedGroups(footer(p))), c.want) << c.name;
  }
  EXPECT_EQ(messageOf(splitSavedGroups(Bytes(37, 0))), "sim: missing saved Group span");
  Bytes over = footer({});
  over[over.size() - 4] = 1;
  EXPECT_EQ(messageOf(splitSavedGroups(over)), "sim: saved Group span exceeds payload");
}

World tableWorld(std::uint8_t dialect) {
  World w = testkit::simWorld(
      {testkit::simUnit(3, 1, 1, 2), testkit::simUnit(5, 2, 1, 2), testkit::simUnit(7, 6, 6, 1)},
      dialect == 1 ? testkit::dialectScript(1) : nullptr);
  testkit::buildGroupTable(w);
  return w;
}

TEST(SavedGroupSection, WorldsCarryTheirTableThroughTheByteForm) {
  for (std::uint8_t dialect : {0, 1}) {
    // As constructed: the first game leaves the table to the decoder's construction, the second
    // writes it; both read back the same table.
    const World built = tableWorld(dialect);
    EXPECT_EQ(savedGroupsTravel(built), dialect == 1);
    auto form = MarshalBinary(built);
    ASSERT_TRUE(form) << form.error().message();
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form));
    EXPECT_EQ(back.savedGroups, built.savedGroups) << int(dialect);

    // A table the run changed travels whole: words, strikes, rings and the stand-down mark.
    World w = tableWorld(dialect);
    SavedGroupState& t = *w.savedGroups;
    ASSERT_EQ(t.Groups.size(), 2u);
    // Player 1's group comes first; units 3 and 5 of player 2 share the second.
    ASSERT_EQ(savedGroupOf(w, 5), std::optional<std::size_t>(1));
    t.Groups[1].AI[ai::kOrder] = 4;
    t.Groups[1].Words = {1, 2};
    t.Groups[0].Path = {0x0306};
    SavedActorOrder& o = *savedOrder(w, 5);
    o.State = 12;
    o.stoodDown = true;
    o.Patrol = {0x0101, 0x0202};
    o.Strike = {.Attacker = 7, .Clock = 90, .Away = 0x0102, .Stamp = 5, .Held = true};
    form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    World again;
    ASSERT_TRUE(UnmarshalBinary(again, *form)) << messageOf(UnmarshalBinary(again, *form));
    EXPECT_EQ(again.savedGroups, w.savedGroups) << int(dialect);
    auto reform = MarshalBinary(again);
    ASSERT_TRUE(reform);
    EXPECT_EQ(*reform, *form);

    // The stand-down mark lapses once the group no longer marches.
    w.savedGroups->Groups[1].AI[ai::kOrder] = 1;
    form = MarshalBinary(w);
    ASSERT_TRUE(form);
    ASSERT_TRUE(UnmarshalBinary(again, *form));
    EXPECT_FALSE(savedOrder(again, 5)->stoodDown);
  }
}

TEST(SavedGroupSection, AnInvalidTableIsRefusedBothWays) {
  World w = tableWorld(1);
  w.savedGroups->Groups[1].ID = w.savedGroups->Groups[0].ID;
  EXPECT_EQ(messageOf(MarshalBinary(w)), "sim: duplicate or zero saved Group identity 1");
}

// A table over three groups, registry present with two players.
SavedGroupState containerTable() {
  SavedGroupState t;
  for (std::uint32_t id : {2u, 5u, 3u}) {
    SavedGroup g;
    g.ID = id;
    t.Groups.push_back(g);
  }
  t.Groups[0].ContainerID = 4;
  t.Groups[1].ContainerID = 4;
  t.Groups[2].ContainerID = 8;
  t.Players = {{4, 1}, {8, 2}};
  t.PlayersPresent = true;
  t.HighWater = 6;
  return t;
}

TEST(SavedGroupPlayers, TheRegistryAndContainersRoundTrip) {
  World w = tableWorld(1);
  w.savedGroups = containerTable();
  const Bytes payload = savedGroupPlayerPayload(w);
  EXPECT_EQ(payload.size(), 53u);
  auto split = splitSavedGroupPlayerSection(footer(payload));
  ASSERT_TRUE(split) << split.error().message();
  ASSERT_TRUE(split->section);
  // Containers in increasing group identity.
  ASSERT_EQ(split->section->containers.size(), 3u);
  EXPECT_EQ(split->section->containers[1].GroupID, 3u);
  EXPECT_EQ(split->section->containers[1].PlayerID, 8u);

  std::optional<SavedGroupState> table = containerTable();
  for (SavedGroup& g : table->Groups) g.ContainerID = 0;
  table->Players.clear();
  table->PlayersPresent = false;
  table->HighWater = 5;
  ASSERT_TRUE(applySavedGroupPlayerSection(table, split->section));
  EXPECT_EQ(*table, containerTable());

  // Without a registry, a high water above the groups still travels: 13 bytes.
  w.savedGroups->Players.clear();
  w.savedGroups->PlayersPresent = false;
  for (SavedGroup& g : w.savedGroups->Groups) g.ContainerID = 0;
  EXPECT_EQ(savedGroupPlayerPayload(w).size(), 13u);
  w.savedGroups->HighWater = 5;
  EXPECT_TRUE(savedGroupPlayerPayload(w).empty());
}

TEST(SavedGroupPlayers, RefusalsOfTheFooter) {
  World w = tableWorld(1);
  w.savedGroups = containerTable();
  const Bytes good = savedGroupPlayerPayload(w);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
    std::string want;
  };
  const Case cases[] = {
      {"short", [](Bytes& p) { p.resize(5); },
       "sim: invalid saved Player container presence or header"},
      {"presence", [](Bytes& p) { p[0] = 2; },
       "sim: invalid saved Player container presence or header"},
      {"players", [](Bytes& p) { p[5] = 9; }, "sim: saved Player count exceeds payload or limit"},
      {"containers", [](Bytes& p) { p[25] = 2; },
       "sim: saved Group container count does not match payload or limit"},
      {"order", [](Bytes& p) { p[29] = 9; },
       "sim: saved Group container mappings are not strictly ordered"},
      {"absent with players", [](Bytes& p) { p[0] = 0; },
       "sim: absent saved Player registry carries identities"},
  };
  for (const Case& c : cases) {
    Bytes p = good;
    c.change(p);
    EXPECT_EQ(messageOf(splitSavedGroupPlayerSection(footer(p))), c.want) << c.name;
  }
  EXPECT_EQ(messageOf(splitSavedGroupPlayerSection(Bytes(37, 0))),
            "sim: truncated saved Player container footer");

  // Binding: a section needs a table, an absent one must raise the high water, and the
  // containers must cover exactly the table's groups.
  auto section = splitSavedGroupPlayerSection(footer(good));
  ASSERT_TRUE(section);
  std::optional<SavedGroupState> none;
  EXPECT_EQ(messageOf(applySavedGroupPlayerSection(none, section->section)),
            "sim: saved Player containers lack their Group registry");
  std::optional<SavedGroupState> fewer = containerTable();
  fewer->Groups.pop_back();
  EXPECT_EQ(messageOf(applySavedGroupPlayerSection(fewer, section->section)),
            "sim: saved Player containers do not cover every Group");
  std::optional<SavedGroupState> other = containerTable();
  other->Groups[2].ID = 4;
  EXPECT_EQ(messageOf(applySavedGroupPlayerSection(other, section->section)),
            "sim: saved Player container mapping names another Group");
  SavedGroupPlayerSection absent{.present = false, .highWater = 5};
  std::optional<SavedGroupState> table = containerTable();
  EXPECT_EQ(messageOf(applySavedGroupPlayerSection(table, absent)),
            "sim: redundant absent Player container section");
}

// The world of tableWorld with its two groups bound to players 1 and 2 and their formations.
World formationWorld() {
  World w = tableWorld(1);
  const SavedGroupPlayer players[] = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  const SavedGroupContainer containers[] = {{1, 1}, {2, 2}};
  EXPECT_EQ(messageOf(ImportSavedGroupPlayers(w, players, containers)), "");
  const SavedPlayerFormation formations[] = {
      {.PlayerID = 1, .CommandID = 1, .TriggerID = 40, .Mode = 1},
      {.PlayerID = 2, .CommandID = 2, .TriggerID = 41, .Mode = 2}};
  const SavedGroupOwner owners[] = {{1, 1}, {2, 0}};
  EXPECT_EQ(messageOf(ImportSavedPlayerFormations(w, formations, owners)), "");
  return w;
}

TEST(SavedFormations, TheFormationsAndOwnersRoundTripThroughTheByteForm) {
  World w = formationWorld();
  // Two formations over two groups: 4 + 22 + 4 + 16 bytes.
  EXPECT_EQ(savedFormationsPayload(w).size(), 46u);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  ASSERT_EQ(messageOf(UnmarshalBinary(back, *form)), "");
  EXPECT_EQ(back.savedGroups, w.savedGroups);
  EXPECT_EQ(SavedPlayerFormations(back).first[1].TriggerID, 41u);
  EXPECT_EQ(back.savedGroups->Groups[0].OwnerID, 1u);
  // Without formations the footer is empty.
  World plain = tableWorld(1);
  EXPECT_TRUE(savedFormationsPayload(plain).empty());
}

TEST(SavedFormations, RefusalsOfTheFooter) {
  const Bytes good = savedFormationsPayload(formationWorld());
  const std::string bad = "sim: invalid Player formation footer";
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"length 5", [](Bytes& p) { p.resize(5); }},
      {"formations past the payload", [](Bytes& p) { p[0] = 9; }},
      {"group count", [](Bytes& p) { p[26] = 3; }},
      {"trailing byte", [](Bytes& p) { p.push_back(0); }},
  };
  for (const Case& c : cases) {
    Bytes p = good;
    c.change(p);
    EXPECT_EQ(messageOf(splitSavedFormations(footer(p))), bad) << c.name;
  }
  EXPECT_EQ(messageOf(splitSavedFormations(Bytes(37, 0))), bad);
  auto split = splitSavedFormations(footer(good));
  ASSERT_TRUE(split) << split.error().message();
  ASSERT_TRUE(split->section);
  EXPECT_EQ(split->section->formations[0].Mode, 1);
  EXPECT_EQ(split->section->owners.size(), 2u);
  // Owners naming a player without a formation are refused by the binding the decoder runs,
  // and the table is left as it was.
  std::optional<SavedGroupState> table = tableWorld(1).savedGroups;
  table->PlayersPresent = true;
  table->Players = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  table->Groups[0].ContainerID = 1;
  table->Groups[1].ContainerID = 2;
  const auto before = table;
  split->section->owners[1].PlayerID = 7;
  EXPECT_EQ(messageOf(bindSavedPlayerFormations(table, split->section->formations,
                                                split->section->owners)),
            "sim: Group 2 has invalid exact formation owner");
  EXPECT_EQ(table, before);
}

TEST(GroupCarriers, OrderRecordsFollowTheUnitsAndLosingUnitsLeaveThem) {
  World w = tableWorld(0);
  w.entities[1].SourceBinding.Identity = 0x77;
  Entity& a = w.entities[0];
  a.HasAttackTarget = true;
  a.AttackTarget = 5;
  savedOrder(w, 3)->State = 3;
  ASSERT_TRUE(syncCurrentActionCarriers(w));
  EXPECT_EQ(rawWord(*savedOrder(w, 3), raw::kEngageKey), 0x77u);

  // The target goes: its order record goes, and the attacker's record stops aiming.
  SavedActorOrder& o = *savedOrder(w, 3);
  o.Raw[raw::kPhase] = 5;
  o.Strike.Attacker = 5;
  ASSERT_TRUE(remove(w, std::vector<EntityID>{5}));
  EXPECT_EQ(savedOrder(w, 5), nullptr);
  for (const SavedGroup& g : w.savedGroups->Groups) {
    for (const SavedGroupMember& m : g.Members) EXPECT_NE(m.Entity, 5u);
  }
  EXPECT_EQ(savedOrder(w, 3)->Strike.Attacker, 0u);
  ASSERT_TRUE(syncCurrentActionCarriers(w));
  const SavedActorOrder& stopped = *savedOrder(w, 3);
  EXPECT_TRUE(stopped.Authored);
  EXPECT_EQ(stopped.Raw[raw::kPhase], 0);
  EXPECT_EQ(rawWord(stopped, raw::kClaim), 1u);
  EXPECT_FALSE(w.entities[0].HasAttackTarget);

  // The second game keeps such records as the game holds them.
  World second = tableWorld(1);
  savedOrder(second, 3)->Raw[raw::kPhase] = 5;
  setRawWord(*savedOrder(second, 3), raw::kEngageKey, 0x99);
  const SavedActorOrder before = *savedOrder(second, 3);
  ASSERT_TRUE(syncCurrentActionCarriers(second));
  EXPECT_EQ(*savedOrder(second, 3), before);
}

}  // namespace
}  // namespace vellmark::sim
