#include "sim/players.h"

#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

using Players = std::vector<SavedGroupPlayer>;
using Participants = std::vector<PlayerParticipant>;

World playerWorld() {
  return testkit::simWorld(
      {testkit::simUnit(1, 1, 1, 1), testkit::simUnit(2, 3, 3, 2), testkit::simUnit(3, 5, 5, 0)});
}

TEST(CurrentPlayers, ControllerRule) {
  struct Case {
    const char* name;
    std::optional<CurrentPlayerState> state;
    std::vector<std::uint32_t> human;  // of slots 0 to 4
  };
  const Case cases[] = {
      {"no state: slot 1 only", std::nullopt, {1}},
      {"participants decide", CurrentPlayerState{{{1, 1}, {2, 2}}, {{1, 1}, {2, 0}}, true}, {2}},
      {"two players on one slot fall back",
       CurrentPlayerState{{{1, 3}, {2, 3}, {3, 1}}, {{1, 0}, {2, 0}, {3, 0}}, true},
       {1}},
      {"participants absent fall back", CurrentPlayerState{{{1, 2}}, {}, false}, {1}},
      {"a slot without a player falls back",
       CurrentPlayerState{{{1, 2}, {2, 4}}, {{1, 0}, {2, 5}}, true},
       {1, 2}},
  };
  for (const Case& c : cases) {
    World w = playerWorld();
    if (c.state) {
      ASSERT_TRUE(RestoreCurrentPlayers(w, c.state->Players, c.state->Participants,
                                        c.state->ParticipantsPresent))
          << c.name;
    }
    std::vector<std::uint32_t> human;
    for (std::uint32_t slot = 0; slot < 5; ++slot) {
      if (playerControlledSlot(w, slot)) human.push_back(slot);
    }
    EXPECT_EQ(human, c.human) << c.name;
  }
  // A unit of slot 0 is neither the human's nor the computer's.
  World w = playerWorld();
  EXPECT_FALSE(computerControlledUnit(w, w.entities[0]));
  EXPECT_TRUE(computerControlledUnit(w, w.entities[1]));
  EXPECT_FALSE(computerControlledUnit(w, w.entities[2]));
  EXPECT_FALSE(playerControlledSlot(w, 0));
}

TEST(CurrentPlayers, StatesAreCheckedBeforeTheyAreInstalled) {
  Players many(65536);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = {static_cast<std::uint32_t>(i + 1), 1};
  struct Case {
    const char* name;
    Players players;
    Participants participants;
    bool present;
    const char* want;
  };
  const Case cases[] = {
      {"too many", many, {}, false, "sim: current Player population exceeds bound"},
      {"out of order",
       {{2, 1}, {1, 2}},
       {},
       false,
       "sim: current Player identities are not strictly ordered"},
      {"identity 0",
       {{0, 1}},
       {},
       false,
       "sim: current Player identities are not strictly ordered"},
      {"participants short",
       {{1, 1}, {2, 2}},
       {{1, 0}},
       true,
       "sim: Participant carrier does not cover current Players"},
      {"participants in another order",
       {{1, 1}, {2, 2}},
       {{2, 0}, {1, 0}},
       true,
       "sim: Participant lacks exact ordered Player identity"},
      {"absent participants with values",
       {{1, 1}},
       {{1, 0}},
       false,
       "sim: absent Participant carrier has values"},
  };
  for (const Case& c : cases) {
    World w = playerWorld();
    EXPECT_EQ(messageOf(RestoreCurrentPlayers(w, c.players, c.participants, c.present)), c.want)
        << c.name;
    EXPECT_EQ(w.currentPlayers, nullptr) << c.name;
  }
}

TEST(CurrentPlayers, RestoresAgainstTheGroupTable) {
  World w = playerWorld();
  w.savedGroups = SavedGroupState{.Players = {{1, 1}, {2, 2}}, .PlayersPresent = true};
  // Without a state the table's players are the current ones.
  EXPECT_EQ(CurrentPlayers(w), (Players{{1, 1}, {2, 2}}));
  EXPECT_FALSE(PlayerParticipants(w));

  const Players other = {{1, 1}, {2, 3}};
  EXPECT_EQ(messageOf(RestoreCurrentPlayers(w, other, {}, false)),
            "sim: current Player identities differ from command containers");
  EXPECT_EQ(w.currentPlayers, nullptr);

  const Participants values = {{1, 1}, {2, 0}};
  ASSERT_TRUE(RestorePlayerParticipants(w, values, true));
  EXPECT_EQ(PlayerParticipants(w), values);
  EXPECT_TRUE(playerControlledSlot(w, 2));

  // A table the world built and the run left alone is built again under the new players; slot
  // 2 has none of them, so the groups stay in owner order and no container is bound.
  World fresh = playerWorld();
  auto built = constructedGroups(fresh, false);
  ASSERT_TRUE(built);
  fresh.savedGroups = *built;
  ASSERT_EQ(messageOf(RestoreCurrentPlayers(fresh, other, {}, false)), "");
  EXPECT_EQ(CurrentPlayers(fresh), other);
  ASSERT_TRUE(fresh.savedGroups);
  EXPECT_TRUE(fresh.savedGroups->fresh);
  EXPECT_FALSE(fresh.savedGroups->PlayersPresent);
  ASSERT_EQ(fresh.savedGroups->Groups.size(), 3u);
  EXPECT_EQ(fresh.savedGroups->Groups[0].Owner.Owner, 0u);
  EXPECT_EQ(fresh.savedGroups->Groups[2].Owner.Owner, 2u);

  // A built table the run has changed keeps what the run made of it.
  World changed = playerWorld();
  changed.savedGroups = *built;
  changed.savedGroups->Groups[1].AI[ai::kOrder] = 4;
  const SavedGroupState kept = *changed.savedGroups;
  ASSERT_EQ(messageOf(RestoreCurrentPlayers(changed, other, {}, false)), "");
  EXPECT_EQ(CurrentPlayers(changed), other);
  EXPECT_EQ(*changed.savedGroups, kept);

  World bare = playerWorld();
  EXPECT_EQ(messageOf(RestorePlayerParticipants(bare, values, true)),
            "sim: Participant requires exact current Player identities");
  EXPECT_FALSE(CurrentPlayers(bare));
}

TEST(CurrentPlayers, SettingAParticipantLeavesCopiesAlone) {
  World w = playerWorld();
  ASSERT_TRUE(
      RestoreCurrentPlayers(w, Players{{4, 1}, {9, 2}}, Participants{{4, 0}, {9, 1}}, true));
  const World before = w;
  ASSERT_TRUE(SetPlayerParticipant(w, 9, 0));
  EXPECT_EQ(PlayerParticipants(w), (Participants{{4, 0}, {9, 0}}));
  EXPECT_EQ(PlayerParticipants(before), (Participants{{4, 0}, {9, 1}}));
  EXPECT_EQ(messageOf(SetPlayerParticipant(w, 5, 0)),
            "sim: Participant lacks exact current Player 5");
  RestoreCurrentPlayerRegistryAbsent(w);
  EXPECT_FALSE(CurrentPlayers(w));
  EXPECT_EQ(messageOf(SetPlayerParticipant(w, 4, 0)),
            "sim: Participant lacks exact current Player 4");
}

// The tag of the section appendPlayerParticipants closes, or "" when it writes none.
std::string sectionTag(const World& w) {
  auto form = appendPlayerParticipants(w, Bytes(50, 95));
  EXPECT_TRUE(form);
  if (form->size() == 50) return "";
  return std::string(form->end() - 4, form->end());
}

TEST(CurrentPlayers, WhichSectionIsWritten) {
  struct Case {
    const char* name;
    Players table;
    Players state;
    bool present;
    const char* tag;
  };
  const Case cases[] = {
      {"equal with participants", {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, true, "PPT1"},
      {"equal without participants", {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}, false, ""},
      {"a slot differs", {{1, 1}, {2, 2}}, {{1, 1}, {2, 3}}, true, "CPP1"},
      {"no table", {}, {{1, 1}}, false, "CPP1"},
  };
  for (const Case& c : cases) {
    World w = playerWorld();
    Participants values;
    if (c.present) {
      for (const auto& p : c.state) values.push_back({p.ID, 0});
    }
    w.currentPlayers =
        std::make_shared<CurrentPlayerState>(CurrentPlayerState{c.state, values, c.present});
    if (!c.table.empty())
      w.savedGroups = SavedGroupState{.Players = c.table, .PlayersPresent = true};
    EXPECT_EQ(sectionTag(w), c.tag) << c.name;
  }
  EXPECT_EQ(sectionTag(playerWorld()), "");
}

TEST(CurrentPlayerSection, RoundTripsAndRefusals) {
  for (bool present : {true, false}) {
    World w = playerWorld();
    const Participants values = present ? Participants{{3, 0}, {7, 2}} : Participants{};
    ASSERT_TRUE(RestoreCurrentPlayers(w, Players{{3, 1}, {7, 2}}, values, present));
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    ASSERT_EQ((*form)[0], 111);
    World back;
    auto st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << st.error().message();
    ASSERT_NE(back.currentPlayers, nullptr);
    EXPECT_EQ(*back.currentPlayers, *w.currentPlayers);
  }

  World w = playerWorld();
  ASSERT_TRUE(RestoreCurrentPlayers(w, Players{{3, 1}}, {}, false));
  const Bytes form = *MarshalBinary(w);
  const std::size_t n = form.size();
  const std::size_t start = n - 9 - 17;
  ASSERT_EQ(bytesio::le32(form.data() + n - 9), 17u);
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"a value without participants", 13, 1},
      {"presence 2", 0, 2},
      {"identity 0", 5, 0},
  };
  for (const Case& c : cases) {
    Bytes bad = form;
    bad[start + c.offset] = c.value;
    World out;
    EXPECT_EQ(messageOf(UnmarshalBinary(out, bad)), "malformed independent current Player carrier")
        << c.name;
  }
  // 12n + 6 bytes.
  Bytes longer(form.begin(), form.end() - 9);
  longer.push_back(0);
  longer.insert(longer.end(), form.end() - 9, form.end());
  longer[longer.size() - 9] = 18;
  World out;
  EXPECT_EQ(messageOf(UnmarshalBinary(out, longer)),
            "malformed independent current Player carrier");
}

TEST(ParticipantSection, NeedsCurrentPlayersAndExactLength) {
  // Participants closed over a core form that gives the world no current players.
  auto participants = [](std::initializer_list<std::uint32_t> words) {
    Bytes form = encodePlayInto(playerWorld(), {});
    const std::uint8_t prior = form[0];
    const std::size_t inner = form.size();
    for (std::uint32_t v : words) {
      for (int k = 0; k < 4; ++k) form.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    }
    auto closed = endWrapper(std::move(form), prior, inner, 110);
    EXPECT_TRUE(closed);
    return *closed;
  };
  struct Case {
    const char* name;
    Bytes form;
  };
  const Case cases[] = {
      {"no current players", participants({1, 1, 0})},
      {"a count that does not match", participants({2, 1, 0})},
      {"too short", participants({})},
  };
  for (const Case& c : cases) {
    World out;
    EXPECT_EQ(messageOf(UnmarshalBinary(out, c.form)), "malformed Player Participant carrier")
        << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
