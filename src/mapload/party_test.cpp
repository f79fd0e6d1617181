#include "mapload/party.h"

#include <gtest/gtest.h>

#include "data/table.h"
#include "gameid/gameid.h"
#include "testkit/databin_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

std::vector<std::int32_t> humanServer(std::int64_t server) {
  std::vector<std::int32_t> p(25);
  p[24] = static_cast<std::int32_t>(server);
  return p;
}

// The game's edition, and Humans rows 1 Aide (server 10220), 2 Guard (10230), 3 Aide again
// (10220).
data::Table gameTable(gameid::GameId game) {
  testkit::DataBinBuilder bin;
  bin.row(testkit::kHumans, {.name = "Aide", .params = humanServer(10220)});
  bin.row(testkit::kHumans, {.name = "Guard", .params = humanServer(10230)});
  bin.row(testkit::kHumans, {.name = "Aide", .params = humanServer(10220)});
  auto made = testkit::TableOf(std::move(bin));
  EXPECT_TRUE(made) << made.error().message();
  data::Table t = made ? std::move(*made) : data::Table{};
  t.Edition = std::make_shared<const base::Edition>(base::Game(game).Edition());
  return t;
}

struct MemberFields {
  bool temporary = false;
  bool player = false;
  std::uint8_t mercenary = 0;
  std::uint8_t hire = 0;
  bool unit = false;
  std::uint16_t row = 0;
  std::int64_t companion = 0;
};

PartyMember memberOf(const MemberFields& f) {
  PartyMember m;
  m.Temporary = f.temporary;
  m.PlayerCharacter = f.player;
  m.MercenaryType = f.mercenary;
  m.CampaignHire = f.hire;
  m.CampaignUnit = f.unit;
  m.DefinitionRow = f.row;
  m.CompanionNPC = f.companion;
  return m;
}

TEST(Membership, FollowsTheHireFieldsInOrder) {
  struct Case {
    const char* name;
    MemberFields fields;
    Membership want;
    bool valid;
  };
  const Case cases[] = {
      {"tavern unit type", {.mercenary = 2}, {MembershipMercenary, 2, true, false}, true},
      {"tavern human type", {.mercenary = 3}, {MembershipMercenary, 3, false, false}, true},
      {"mercenary wins over a hire",
       {.temporary = true, .mercenary = 4, .hire = 3},
       {MembershipMercenary, 4, false, true},
       false},
      {"campaign hire", {.temporary = true, .hire = 7}, {MembershipHire, 7, false, true}, true},
      {"campaign unit hire",
       {.temporary = true, .hire = 20, .unit = true},
       {MembershipHire, 20, true, true},
       true},
      {"hire without temporary is none", {.hire = 7}, {MembershipNone, 0, false, false}, false},
      {"hire above 20 falls to the companion",
       {.temporary = true, .hire = 21, .companion = 22},
       {MembershipCompanion, 22, false, true},
       false},
      {"unit hire by its row",
       {.temporary = true, .unit = true, .row = 7},
       {MembershipHire, 0, true, true},
       false},
      {"unit hire needs a row",
       {.temporary = true, .unit = true},
       {MembershipNone, 0, false, true},
       false},
      {"companion", {.companion = 22}, {MembershipCompanion, 22, false, false}, true},
      {"player hire is not valid",
       {.temporary = true, .player = true, .hire = 2},
       {MembershipHire, 2, false, true},
       false},
      {"no tie", {.player = true}, {MembershipNone, 0, false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartyMember m = memberOf(c.fields);
    EXPECT_EQ(m.Membership(), c.want);
    EXPECT_EQ(m.ValidMembership(), c.valid);
    EXPECT_EQ(m.Hired(), c.want.Kind == MembershipMercenary || c.want.Kind == MembershipHire);
    EXPECT_EQ(m.UnitMember(), c.want.Units);
    EXPECT_EQ(m.TavernType(), c.want.Kind == MembershipMercenary ? c.want.Identity : 0);
    EXPECT_EQ(m.CampaignHireID(), c.want.Kind == MembershipHire ? c.want.Identity : 0);
    EXPECT_EQ(m.CompanionID(), c.want.Kind == MembershipCompanion ? c.want.Identity : 0);
    EXPECT_TRUE(c.want.Is(c.want.Kind));
    EXPECT_TRUE(c.want.Matches(c.want.Kind, c.want.Identity));
    EXPECT_FALSE(c.want.Matches(c.want.Kind, c.want.Identity + 1));
  }
}

TEST(Membership, ServerTypeIDs) {
  struct Case {
    const char* name;
    MemberFields fields;
    const char* dir;
    bool mage;
    std::int32_t want;
  };
  const Case cases[] = {
      {"mercenary keeps its class", {.mercenary = 3}, "fmage", true, 17},
      {"campaign hire keeps its class", {.temporary = true, .hire = 2}, "mfighter", false, 17},
      {"male fighter", {}, "mfighter", false, 33},
      {"female fighter", {}, "ffighter", false, 34},
      {"male mage", {.companion = 22}, "mmage", true, 35},
      {"female mage", {}, "fmage", true, 36},
      {"the folder is compared exactly", {}, "FMAGE", true, 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartyMember m = memberOf(c.fields);
    m.Class = 17;
    m.FigureDir = c.dir;
    m.Mage = c.mage;
    EXPECT_EQ(m.ServerTypeID(), c.want);
  }
}

TEST(Membership, IdentityTexts) {
  EXPECT_EQ((Membership{MembershipMercenary, 5, false, false}.ID(0)), "mercenary:5:1");
  EXPECT_EQ((Membership{MembershipMercenary, 5, false, false}.ID(3)), "mercenary:5:4");
  EXPECT_EQ((Membership{MembershipHire, 9, false, true}.ID(3)), "hire:9");
  EXPECT_EQ((Membership{MembershipCompanion, 22, false, false}.ID(3)), "npc:22");
  EXPECT_EQ((Membership{}.ID(3)), "");
}

PartyMember named(std::string name, bool player = true) {
  PartyMember m;
  m.Name = std::move(name);
  m.PlayerCharacter = player;
  return m;
}

TEST(NameParty, GivesEveryMemberAUniqueText) {
  struct Case {
    const char* name;
    Party party;
    std::vector<std::string> want;
  };
  PartyMember hero = named("Arden");
  hero.StartingHero = true;
  PartyMember hired = memberOf({.temporary = true, .hire = 4});
  hired.Name = "Hired Blade";
  hired.PlayerCharacter = true;
  PartyMember with_id = named("x");
  with_id.ID = "a";
  PartyMember with_id2 = with_id;
  with_id2.ID = "a:2";
  const Case cases[] = {
      {"names fold to one word",
       {named(" Old  Knight "), named("old knight"), named("   ")},
       {"player:old-knight", "player:old-knight:2", "player:unnamed"}},
      {"cyrillic names are lower-cased", {named("Старый\tРЫЦАРЬ")}, {"player:старый-рыцарь"}},
      {"ties and places",
       {memberOf({.mercenary = 5}), hero, memberOf({.companion = 22}), named("Nobody", false),
        named("")},
       {"mercenary:5:1", "hero", "npc:22", "temporary:4", "temporary:5"}},
      {"a campaign hire is named as a player", {hired}, {"player:hired-blade"}},
      {"later duplicates are renamed", {with_id, with_id, with_id2}, {"a", "a:2", "a:2:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Party party = c.party;
    NameParty(party);
    std::vector<std::string> got;
    for (const PartyMember& m : party) got.push_back(m.ID);
    EXPECT_EQ(got, c.want);
  }
}

TEST(PartyIdentity, OnlyTheIdentityBandHasIdentities) {
  PartyMember hero;
  hero.StartingHero = true;
  struct Case {
    const char* name;
    PartyMember member;
    PartyID first;
    PartyID second;
  };
  const Case cases[] = {
      {"starting hero", hero, {}, {21, true}},
      {"companion", memberOf({.companion = 22}), {}, {22, true}},
      {"companion with the hero's identity", memberOf({.companion = 21}), {}, {}},
      {"companion without a server row", memberOf({.companion = 24}), {}, {}},
      {"campaign hire", memberOf({.temporary = true, .hire = 7}), {}, {7, true}},
      {"campaign unit by its row",
       memberOf({.temporary = true, .unit = true, .row = 7}),
       {},
       {0, true}},
      {"mercenary", memberOf({.mercenary = 3}), {}, {}},
      {"no tie", named("Someone"), {}, {}},
  };
  const data::Table first = gameTable(gameid::GameId::kes1);
  const data::Table second = gameTable(gameid::GameId::kes2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PartyIdentity(&first, c.member), c.first);
    EXPECT_EQ(PartyIdentity(nullptr, c.member), c.first);
    EXPECT_EQ(PartyIdentity(&second, c.member), c.second);
  }
}

TEST(PartyIdentity, CompanionRows) {
  const data::Table second = gameTable(gameid::GameId::kes2);
  const CompanionRow c22 = CompanionIdentity(22, &second);
  EXPECT_TRUE(c22.Counts);
  EXPECT_EQ(c22.Row.ServerID, 10220);
  const CompanionRow hero = CompanionIdentity(21, &second);
  EXPECT_FALSE(hero.Counts);
  EXPECT_EQ(hero.Row, base::PartyIdentity{});  // the hero's row has no server identity
  // The first game finds the row of neither identity, and counts none.
  EXPECT_FALSE(CompanionIdentity(22, nullptr).Counts);
}

TEST(PartyIdentity, DecodedFromASavedActor) {
  const data::Table first = gameTable(gameid::GameId::kes1);
  const data::Table second = gameTable(gameid::GameId::kes2);
  data::Table no_humans = second;
  no_humans.Humans = nullptr;
  struct Case {
    const char* name;
    const data::Table* table;
    std::uint32_t word;
    std::uint16_t row;
    bool hero;
    bool human;
    PartyID want;
  };
  // Aide (server 10220) is rows 1 and 3: the last one counts.
  const Case cases[] = {
      {"companion on its last row", &second, 0xABCD0016, 3, false, true, {22, true}},
      {"companion on an earlier row", &second, 0x16, 1, false, true, {}},
      {"second companion", &second, 0x17, 2, false, true, {23, true}},
      {"hero", &second, 0x16, 3, true, false, {}},
      {"a hero actor", &second, 0x16, 3, true, true, {}},
      {"not a human", &second, 0x16, 3, false, false, {}},
      {"the hero's identity", &second, 0x15, 3, false, true, {}},
      {"no Humans table", &no_humans, 0x16, 3, false, true, {}},
      {"no table", nullptr, 0x16, 3, false, true, {}},
      {"first game", &first, 0x16, 3, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodePartyIdentity(c.word, c.row, c.hero, c.human, c.table), c.want);
  }
}

shopitem::ItemInstance itemWithEffect(std::uint16_t code) {
  shopitem::ItemInstance item;
  item.Code = code;
  item.Effects = {{6, 0, 10}};
  item.NativeRecord = shopitem::NativeItemRecord{.Class = 1};
  return item;
}

PartyMember fullMember() {
  PartyMember m = named("Full");
  m.WornItems[0] = itemWithEffect(0x0101);
  m.CarriedItems = {itemWithEffect(0x0202)};
  m.Carried = {0x0202};
  m.Layers = {0x0303};
  m.Weapon = data::Weapon{.Name = "Sword", .Row = 1};
  OriginalHuman original{.Version = 1, .PartyID = "player:full"};
  original.Equipment[1] = itemWithEffect(0x0201);
  original.Inventory = std::vector{itemWithEffect(0x0204)};
  m.OriginalHuman = original;
  Carry carry;
  carry.Items = {0x0202};
  carry.ItemInstances = {itemWithEffect(0x0202)};
  carry.EquippedItems[0] = itemWithEffect(0x0101);
  carry.OrderedStacks = std::vector<sim::ItemStack>{{itemWithEffect(0x0202), 2}};
  carry.LiveLoad = sim::ActorLoadSnapshot{.Load = 4};
  carry.NativeHistory = NativeCarryHistory{};
  m.Carry = carry;
  m.Saved = Saved{.HP = 5, .MapUnitID = 3};
  m.PotionEffect = sim::AttachedEffect{.Kind = 6, .Magnitude = 2};
  m.Kept = KeptActor{.StaticRoute = {1, 2}, .DynamicRoute = {3}, .OrderRing = {4}};
  return m;
}

TEST(CloneParty, CopiesShareNothingChangeable) {
  const Party source = {fullMember(), named("Second")};
  Party copy = CloneParty(source);
  ASSERT_EQ(copy, source);

  copy[0].WornItems[0].Effects[0].Operand = 99;
  copy[0].CarriedItems[0].NativeRecord->Class = 9;
  copy[0].OriginalHuman->Equipment[1].Effects.push_back({1, 1, 1});
  copy[0].OriginalHuman->Inventory->at(0).Code = 1;
  copy[0].Carry->OrderedStacks->at(0).Item.Effects.clear();
  copy[0].Carry->EquippedItems[0].Effects[0].Kind = 1;
  copy[0].Carry->LiveLoad->Load = 40;
  copy[0].Weapon->Row = 2;
  copy[0].Saved->HP = 50;
  copy[0].PotionEffect->Magnitude = 20;
  copy[0].Kept->StaticRoute[0] = 7;
  copy[0].Layers.push_back(1);
  EXPECT_EQ(source[0], fullMember());

  const PartyMember single = clonePartyMember(source[0]);
  EXPECT_EQ(single, source[0]);
  EXPECT_TRUE(CloneParty({}).empty());
}

TEST(CloneParty, KeptRecords) {
  EXPECT_FALSE(Clone(nullptr).has_value());
  const KeptActor kept{.State = 3, .StaticRoute = {1, 2}, .OrderRing = {5}};
  std::optional<KeptActor> copy = Clone(&kept);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy, kept);
  copy->OrderRing[0] = 6;
  EXPECT_EQ(kept.OrderRing[0], 5);
}

TEST(OwnParty, NamesACopyAndMountsRiders) {
  Party source;
  for (const std::int32_t cls : {19, 20, 21}) {
    PartyMember m = named("Rider");
    m.Class = cls;
    source.push_back(m);
  }
  const Party owned = OwnParty(source);
  ASSERT_EQ(owned.size(), 3u);
  EXPECT_EQ(owned[0].ID, "player:rider");
  EXPECT_EQ(owned[1].ID, "player:rider:2");
  EXPECT_EQ(owned[2].ID, "player:rider:3");
  EXPECT_TRUE(owned[0].Profile.Rider);
  EXPECT_FALSE(owned[1].Profile.Rider);
  EXPECT_TRUE(owned[2].Profile.Rider);
  for (const PartyMember& m : source) {
    EXPECT_EQ(m.ID, "");
    EXPECT_FALSE(m.Profile.Rider);
  }
}

TEST(DropHired, KeepsCompanionsAndMembersWithoutATie) {
  const Party party = {named("Hero"),
                       memberOf({.mercenary = 3}),
                       memberOf({.companion = 22}),
                       memberOf({.temporary = true, .hire = 4}),
                       memberOf({.temporary = true, .unit = true, .row = 2}),
                       named("Last")};
  const Party kept = DropHired(party);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].Name, "Hero");
  EXPECT_EQ(kept[1].CompanionNPC, 22);
  EXPECT_EQ(kept[2].Name, "Last");
}

}  // namespace
}  // namespace vellmark::mapload
