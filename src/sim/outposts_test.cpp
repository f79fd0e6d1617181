#include "sim/outposts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "sim/byteform.h"
#include "sim/grouppass.h"
#include "sim/helpers_test.h"
#include "sim/passivebody.h"
#include "sim/players.h"
#include "sim/script.h"
#include "sim/scripts.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Units of slot 2 in groups 4 (ids 2, 3) and 5 (id 4), of slot 1 (id 1) and of slot 0 (id 5), with
// the game-form group table built from them.
World outpostWorld(ScriptDialect dialect = 1) {
  std::vector<Entity> units = {testkit::simUnit(1, 2, 2, 1), testkit::simUnit(2, 10, 10, 2),
                               testkit::simUnit(3, 14, 12, 2), testkit::simUnit(4, 20, 20, 2),
                               testkit::simUnit(5, 25, 5, 0)};
  units[1].Group = 4;
  units[2].Group = 4;
  units[3].Group = 5;
  World w = testkit::simWorld(units, testkit::dialectScript(dialect), 32, 32);
  testkit::buildGroupTable(w);
  return w;
}

OutpostMap running() {
  return OutpostMap{.Runs = true};
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> keys(const World& w) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const Outpost& o : w.outposts) out.push_back({o.Owner, o.Group});
  return out;
}

using Keys = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

TEST(DeclareOutposts, GatesAndCandidates) {
  struct Case {
    const char* name;
    ScriptDialect dialect;
    OutpostMap settings;
    Keys want;
  };
  const Case cases[] = {
      {"second game running", 1, running(), {{2, 4}, {2, 5}}},
      {"not running", 1, OutpostMap{}, {}},
      {"first game", 0, running(), {}},
      {"first game past the gate", 0, OutpostMap{.IgnoresGate = true}, {{2, 4}, {2, 5}}},
      {"any owner", 1, OutpostMap{.Runs = true, .AnyOwner = true}, {{0, 0}, {2, 4}, {2, 5}}},
  };
  for (const Case& c : cases) {
    World w = outpostWorld(c.dialect);
    w.outposts = {Outpost{.Owner = 9}};  // a declaration replaces what was there
    DeclareOutposts(w, c.settings);
    EXPECT_EQ(keys(w), c.want) << c.name;
  }
}

TEST(DeclareOutposts, HumanSlotsAndFallenGroups) {
  World w = outpostWorld();
  // Group 5's only member has fallen and decayed: it no longer stands.
  w.entities[3].HP = 0;
  w.entities[3].Decay = 2;
  DeclareOutposts(w, running());
  EXPECT_EQ(keys(w), (Keys{{2, 4}}));

  // Slot 1 is the computer's once the current players say so; slot 2 becomes the human's.
  auto state = std::make_shared<CurrentPlayerState>();
  state->Players = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  state->Participants = {{.PlayerID = 1, .Value = 3}, {.PlayerID = 2, .Value = 0}};
  state->ParticipantsPresent = true;
  w.currentPlayers = state;
  DeclareOutposts(w, running());
  EXPECT_EQ(keys(w), (Keys{{1, 0}}));

  // Two current players of slot 1 leave it to the human again, and slot 2, with none, is the
  // computer's.
  state->Players = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 1}};
  DeclareOutposts(w, running());
  EXPECT_EQ(keys(w), (Keys{{2, 4}}));
}

TEST(DeclareOutposts, ReloadRadiusAndMembers) {
  struct Case {
    const char* name;
    OutpostMap settings;
    std::int32_t reload;
    std::uint8_t radius;
  };
  const std::vector<OutpostEntry> both = {{4, 30, 2}, {9, 70, 2}, {4, 45, 0}};
  const Case cases[] = {
      {"no entry", {.Runs = true}, 120, 0},
      {"spread", {.Runs = true, .Spread = true}, 120, 4},
      {"entry keeping the spread", {.Runs = true, .Spread = true, .Entries = {{4, 30, 2}}}, 30, 4},
      {"last entry decides, any entry may clear",
       {.Runs = true, .Spread = true, .Entries = both},
       45,
       0},
      {"overflowing percentage", {.Runs = true, .Entries = {{4, 30000000, 2}}}, -12949672, 0},
      {"session return ignores entries",
       {.Runs = true, .Spread = true, .Entries = both, .ProfileReturn = true},
       60,
       4},
  };
  for (const Case& c : cases) {
    World w = outpostWorld();
    DeclareOutposts(w, c.settings);
    ASSERT_EQ(w.outposts.size(), 2u) << c.name;
    const Outpost& o = w.outposts[0];
    EXPECT_EQ(o.Group, 4u) << c.name;
    EXPECT_EQ(o.Reload, c.reload) << c.name;
    EXPECT_EQ(o.Countdown, c.reload) << c.name;
    EXPECT_EQ(o.Radius, c.radius) << c.name;
    EXPECT_FALSE(o.Counting) << c.name;
  }

  // The centre is the cell of the members' mean point; each member is stored with its record in
  // passive form and its holdings.
  World w = outpostWorld();
  w.entities[1].HasKillCredit = true;
  w.entities[1].KillCreditSource = 3;
  w.entities[1].HasEscortTarget = true;
  w.entities[1].EscortTarget = 3;
  w.carried[1] = {
      {.Item = {.ObjectID = 77, .Code = 5, .Weight = 2, .WeightPresent = true}, .Count = 70000}};
  DeclareOutposts(w, OutpostMap{.Runs = true, .KeepsID = true});
  const Outpost& o = w.outposts[0];
  EXPECT_EQ(o.X, 12);
  EXPECT_EQ(o.Y, 11);
  EXPECT_TRUE(o.KeepsID);
  ASSERT_EQ(o.Members.size(), 2u);
  EXPECT_EQ(o.Members[0].ID, 2u);
  EXPECT_EQ(o.Members[1].ID, 3u);
  ASSERT_TRUE(o.Members[0].Body);
  EXPECT_EQ(*o.Members[0].Body, passiveEntity(w.entities[1]));
  EXPECT_FALSE(o.Members[0].Body->HasKillCredit);
  EXPECT_FALSE(o.Members[0].Body->HasEscortTarget);
  ASSERT_EQ(o.Members[0].Carried.size(), 2u);
  EXPECT_EQ(o.Members[0].Carried[0].Count, 65535u);
  EXPECT_EQ(o.Members[0].Carried[1].Count, 4465u);
  EXPECT_EQ(o.Members[0].Carried[1].Item.ObjectID, 0u);
  EXPECT_TRUE(o.Members[1].Carried.empty());
}

// Marks the unit fallen at a decay stage.
void fell(World& w, EntityID id, DecayStage stage) {
  Entity& e = w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, id))];
  e.HP = 0;
  e.Decay = stage;
}

TEST(OutpostPass, RefillsAfterTheCountdown) {
  World w = outpostWorld();
  DeclareOutposts(w, OutpostMap{.Runs = true, .Spread = true, .Entries = {{4, 2, 2}}});
  ASSERT_EQ(w.outposts[0].Reload, 2);
  ASSERT_EQ(w.outposts[0].Radius, 4);
  w.outposts.resize(1);
  const auto state = [&] { return std::pair(w.outposts[0].Counting, w.outposts[0].Countdown); };

  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(false, 2));
  // One member gone, one still lying at stage 2: no countdown yet.
  fell(w, 2, 3);
  fell(w, 3, 2);
  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(false, 2));
  // Both past stage 2: the pass that finds them so starts counting, the next reaches 0.
  fell(w, 3, 3);
  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(true, 1));
  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(true, 0));
  EXPECT_EQ(indexOfEntity(w.entities, 2), 1);  // still lying there

  // The third pass brings both back near the centre (12, 11) under their own identities.
  Rng draws = w.rng;
  const std::int32_t f = draws.uniform(4), g = draws.uniform(4);
  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(false, 2));
  for (EntityID id : {2u, 3u}) {
    const std::int64_t row = indexOfEntity(w.entities, id);
    ASSERT_GE(row, 0) << id;
    const Entity& e = w.entities[static_cast<std::size_t>(row)];
    EXPECT_EQ(e.HP, 10) << id;
    EXPECT_EQ(e.Decay, 0) << id;
    EXPECT_EQ(e.Group, 4u) << id;
    EXPECT_FALSE(e.OffMap) << id;
    EXPECT_LE(std::abs(e.X - 12), 2) << id;
    EXPECT_LE(std::abs(e.Y - 11), 2) << id;
  }
  const Entity& first = w.entities[static_cast<std::size_t>(indexOfEntity(w.entities, 2))];
  EXPECT_EQ(std::pair(first.X, first.Y), std::pair(12 - 2 + g, 11 - 2 + f));

  // The group takes them back; the second game's member test sees them standing again.
  const auto g4 = std::find_if(w.savedGroups->Groups.begin(), w.savedGroups->Groups.end(),
                               [](const SavedGroup& x) { return x.Selector == 4; });
  ASSERT_NE(g4, w.savedGroups->Groups.end());
  std::vector<EntityID> members;
  for (const SavedGroupMember& m : g4->Members) members.push_back(m.Entity);
  EXPECT_EQ(members, (std::vector<EntityID>{2, 3}));
  for (EntityID id : {2u, 3u}) {
    const SavedActorOrder* o = savedOrder(w, id);
    ASSERT_NE(o, nullptr) << id;
    EXPECT_EQ(o->State, 11u) << id;
  }
  ASSERT_TRUE(outpostPass(w));
  EXPECT_EQ(state(), std::pair(false, 2));
}

TEST(OutpostPass, MembersThatCannotComeBackLeaveItCounting) {
  World w = outpostWorld();
  DeclareOutposts(w, running());
  w.outposts.resize(1);
  w.outposts[0].Counting = true;
  w.outposts[0].Countdown = -1;
  // Both members still stand: neither is recreated and nothing changes.
  const World before = w;
  ASSERT_TRUE(returnOutpostMembers(w, 0));
  EXPECT_EQ(w.outposts, before.outposts);
  EXPECT_EQ(w.entities, before.entities);
  EXPECT_EQ(w.savedGroups, before.savedGroups);
}

TEST(OutpostPass, AGroupThatWentIsBuiltAgain) {
  World w = outpostWorld();
  DeclareOutposts(w, running());
  w.outposts.resize(1);
  fell(w, 2, 4);
  fell(w, 3, 4);
  auto& groups = w.savedGroups->Groups;
  std::erase_if(groups, [](const SavedGroup& g) { return g.Selector == 4; });
  const std::size_t count = groups.size();
  w.outposts[0].Counting = true;
  w.outposts[0].Countdown = 0;
  ASSERT_TRUE(outpostPass(w));
  EXPECT_FALSE(w.outposts[0].Counting);
  ASSERT_EQ(groups.size(), count + 1);
  const SavedGroup& made = groups.back();
  EXPECT_EQ(made.Selector, 4u);
  EXPECT_EQ(made.Owner, (SavedGroupReference{.Class = 1, .Owner = 2}));
  EXPECT_EQ(made.ID, w.savedGroups->HighWater);
  ASSERT_EQ(made.Members.size(), 2u);
  EXPECT_EQ(made.Members[0].Entity, 2u);
  EXPECT_EQ(made.Members[1].Entity, 3u);
  // Without a radius each member comes back on its own cell.
  EXPECT_EQ(w.entities[1].X, 10);
  EXPECT_EQ(w.entities[1].Y, 10);
}

// The form's outpost payload as text, and a form carrying another payload in its place.
std::string payloadOf(const Bytes& form) {
  const std::size_t n = form.size();
  const std::uint32_t len = std::uint32_t{form[n - 9]} | std::uint32_t{form[n - 8]} << 8 |
                            std::uint32_t{form[n - 7]} << 16 | std::uint32_t{form[n - 6]} << 24;
  return std::string(form.end() - 9 - len, form.end() - 9);
}

Bytes withPayload(const Bytes& form, std::string_view text) {
  const std::string old = payloadOf(form);
  Bytes out(form.begin(), form.end() - 9 - static_cast<std::ptrdiff_t>(old.size()));
  out.insert(out.end(), text.begin(), text.end());
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), form.end() - 5, form.end());
  return out;
}

// A world whose outposts hold bodies with carried stacks, an enchanted worn item and a kept
// identity, one of them counting down.
World sectionWorld() {
  World w = outpostWorld();
  w.carried[1] = {{.Item = {.Code = 5, .Weight = 2, .WeightPresent = true}, .Count = 3}};
  w.equipment[2][3] = ItemInstance{.Code = 9,
                                   .Kind = 2,
                                   .Effects = {{.Kind = 6, .Mode = 1, .Operand = 70000}},
                                   .Price = -4,
                                   .Weight = 1,
                                   .WeightPresent = true};
  w.entities[2].Purse = 12;
  DeclareOutposts(w, OutpostMap{.Runs = true, .Spread = true, .KeepsID = true});
  w.outposts[1].Counting = true;
  w.outposts[1].Countdown = -7;
  return w;
}

TEST(OutpostSection, RoundTrip) {
  const World w = sectionWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ((*form)[0], 146);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.outposts, w.outposts);
  auto again = MarshalBinary(back);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *form);

  // Outposts adopted from a save carry no members: the whole payload is known.
  World adopted = sectionWorld();
  AdoptLoadedOutposts(adopted);
  adopted.outposts[1].KeepsID = true;
  Bytes section = *appendOutposts(adopted, Bytes{95});
  EXPECT_EQ(section[0], 146);
  EXPECT_EQ(Bytes(section.end() - 5, section.end()), (Bytes{95, 'O', 'P', 'S', '1'}));
  EXPECT_EQ(payloadOf(section),
            R"({"Outposts":[{"Owner":2,"Group":4,"X":0,"Y":0,"Radius":0,"Reload":120,)"
            R"("Countdown":0,"Counting":false,"Members":null},{"Owner":2,"Group":5,"X":0,"Y":0,)"
            R"("Radius":0,"Reload":120,"Countdown":0,"Counting":false,"Members":null,)"
            R"("KeepsID":true}]})");
  // No outposts, no section.
  EXPECT_EQ(*appendOutposts(World{}, Bytes{95}), Bytes{95});

  // A member is its identity, its entity record, twelve worn items and its stacks.
  const auto doc = nlohmann::json::parse(payloadOf(*appendOutposts(w, Bytes{95})));
  const auto& member = doc["Outposts"][0]["Members"][0];
  EXPECT_EQ(member["ID"], 2);
  EXPECT_EQ(member["Worn"].size(), 12u);
  EXPECT_EQ(member["Carried"][0]["Count"], 3);
  EXPECT_EQ(member["Body"]["Group"], 4);
  EXPECT_FALSE(member["Body"].contains("Purse"));
  EXPECT_FALSE(member["Body"].contains("attackNotice"));
  EXPECT_FALSE(doc["Outposts"][0]["Members"][1].contains("Carried"));
  EXPECT_EQ(doc["Outposts"][0]["Members"][1]["Body"]["Purse"], 12);
}

TEST(OutpostSection, Refusals) {
  const World w = sectionWorld();
  const Bytes form = *MarshalBinary(w);
  ASSERT_EQ(form[0], 146);
  const std::string text = payloadOf(form);
  const auto edit = [&](const std::function<void(nlohmann::ordered_json&)>& change) {
    auto j = nlohmann::ordered_json::parse(text);
    change(j);
    return j.dump();
  };
  const auto member = [](nlohmann::ordered_json& j) -> nlohmann::ordered_json& {
    return j["Outposts"][0]["Members"][0];
  };
  struct Case {
    const char* name;
    std::string payload;
  };
  const Case cases[] = {
      {"empty payload", ""},
      {"extra key at the top", edit([](auto& j) { j["More"] = 1; })},
      {"extra key in an outpost", edit([](auto& j) { j["Outposts"][1]["Extra"] = 0; })},
      {"extra key in an entity", edit([&](auto& j) { member(j)["Body"]["Colour"] = 0; })},
      {"two values", text + "{}"},
      {"no outposts", R"({"Outposts":[]})"},
      {"null outposts", R"({"Outposts":null})"},
      {"member without a body", edit([&](auto& j) { member(j).erase("Body"); })},
      {"body of another identity", edit([&](auto& j) { member(j)["Body"]["ID"] = 3; })},
      {"stack of no items", edit([&](auto& j) { member(j)["Carried"][0]["Count"] = 0; })},
      {"eleven worn items", edit([&](auto& j) { member(j)["Worn"].erase(0); })},
      {"countdown beyond 32 bits",
       edit([](auto& j) { j["Outposts"][0]["Countdown"] = std::int64_t{1} << 40; })},
      {"flag as a number", edit([](auto& j) { j["Outposts"][0]["Counting"] = 1; })},
      {"keys out of order", edit([](auto& j) {
         auto& o = j["Outposts"][0];
         const auto owner = o["Owner"];
         o.erase("Owner");
         o["Owner"] = owner;
       })},
      {"an explicit clear flag", edit([](auto& j) { j["Outposts"][0]["KeepsID"] = false; })},
      {"spaced text", " " + text},
  };
  for (const Case& c : cases) {
    World got = w;
    const Status st = UnmarshalBinary(got, withPayload(form, c.payload));
    EXPECT_EQ(simtest::messageOf(st), "malformed outpost section") << c.name;
    EXPECT_EQ(*MarshalBinary(got), form) << c.name;  // the world is as it was
  }
  // The unchanged payload is taken.
  World got;
  EXPECT_TRUE(UnmarshalBinary(got, withPayload(form, text)));
}

TEST(MemberExtent, WidestSpanCappedAtOneByte) {
  std::vector<Entity> units = {testkit::simUnit(1, 5, 40), testkit::simUnit(2, 12, 9),
                               testkit::simUnit(3, 305, 9)};
  const std::vector<std::size_t> two = {0, 1}, all = {0, 1, 2}, one = {1};
  EXPECT_EQ(memberExtent(units, two), 31);
  EXPECT_EQ(memberExtent(units, all), 255);
  EXPECT_EQ(memberExtent(units, one), 0);
}

TEST(AdoptLoadedOutposts, KeepsOwnerAndGroupOnly) {
  World w = outpostWorld();
  DeclareOutposts(w, OutpostMap{.Runs = true, .Spread = true, .KeepsID = true});
  w.outposts[0].Counting = true;
  AdoptLoadedOutposts(w);
  EXPECT_EQ(w.outposts, (std::vector<Outpost>{{.Owner = 2, .Group = 4, .Reload = 120},
                                              {.Owner = 2, .Group = 5, .Reload = 120}}));
}

TEST(OutpostCountdownAction, SetsEveryOutpostOfTheGroup) {
  World w = outpostWorld();
  w.outposts = {{.Owner = 2, .Group = 4}, {.Owner = 3, .Group = 4}, {.Owner = 2, .Group = 5}};
  ScriptInstant in{.Op = 31, .Args = {4, 17}};
  ASSERT_TRUE(runInstantObserved(w, nullptr, in));
  in = ScriptInstant{.Op = 31, .Args = {-3}, .Group = 5, .HasGroup = true};
  ASSERT_TRUE(runInstantObserved(w, nullptr, in));
  EXPECT_EQ(w.outposts[0].Countdown, 17);
  EXPECT_EQ(w.outposts[1].Countdown, 17);
  EXPECT_EQ(w.outposts[2].Countdown, -3);
}

}  // namespace
}  // namespace vellmark::sim
