#include "game/eventtext.h"

#include <gtest/gtest.h>

#include "data/npcs.h"
#include "game/headless.h"
#include "testkit/mem_source.h"

namespace vellmark::game {
namespace {

// A male mage hero; speaker 3 is a female fighter, speaker 4 is unknown.
EventAudience maleMage() {
  EventAudience a;
  a.HeroMage = true;
  a.Speaker = [](std::int32_t n) -> std::optional<SpeakerFacts> {
    if (n == 3) return SpeakerFacts{.female = true, .mage = false};
    return std::nullopt;
  };
  return a;
}

TEST(EventText, FirstGameVariantsFollowTheHeroAndTheSpeaker) {
  const EventAudience a = maleMage();
  const std::vector<std::pair<std::string, bool>> cases = {
      {"part=1", true},
      {"part=1 iamfemale", false},
      {"part=1 IAMMALE", true},
      {"part=1 iammage", true},
      {"part=1 iamfighter", false},
      {"part=1 npc=3 female", true},
      {"part=1 NPC=3 Male", false},
      {"part=1 npc=3 mage", false},
      {"part=1 npc=3 fighter", true},
      // "female" cancels the row of "male" that it contains.
      {"part=1 npc=3 iammale female", true},
      // The hero words are gone before the speaker rows look: "iammage" is no speaker "mage".
      {"part=1 npc=3 iammage", true},
      // A speaker row is skipped without "npc=" or without a known speaker.
      {"part=1 male", true},
      {"part=1 npc=4 female", true},
  };
  for (const auto& [tag, accepted] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(firstEventTags.accepts(a, tag), accepted);
  }
  // A female hero with "iamfemale" and a male speaker with "female": each sex tested once.
  EventAudience her = a;
  her.HeroFemale = true;
  EXPECT_TRUE(firstEventTags.accepts(her, "part=1 iamfemale npc=3 female"));
  EXPECT_FALSE(firstEventTags.accepts(a, "part=1 iamfemale npc=3 female"));
}

TEST(EventText, SecondGameVariantsFollowTheHeroAndWhoIsPresent) {
  EventAudience a;
  a.HeroFemale = true;
  a.Speaker = [](std::int32_t) { return SpeakerFacts{}; };  // a male fighter, never asked
  std::vector<std::int64_t> asked;
  a.NPCPresent = [&asked](std::int64_t n) {
    asked.push_back(n);
    return n == 5;
  };
  const std::vector<std::pair<std::string, bool>> cases = {
      {"part=1 iamfemale", true},  {"part=1 iammale", false},
      {"part=1 iammage", false},   {"part=1 npc=3 male", true},
      {"part=1 npcalive=5", true}, {"part=1 npcalive=6", false},
      {"part=1 npcdead=6", true},  {"part=1 npcdead= 5", false},
      {"part=1 npcalive=", false}, {"part=1 iammale npcalive=5", false},
  };
  for (const auto& [tag, accepted] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(secondEventTags.accepts(a, tag), accepted);
  }
  EXPECT_EQ(asked, (std::vector<std::int64_t>{5, 6, 6, 5, 0}));
  // Without a presence test nobody is present.
  a.NPCPresent = nullptr;
  EXPECT_TRUE(secondEventTags.accepts(a, "part=1 npcdead=5"));
  EXPECT_FALSE(secondEventTags.accepts(a, "part=1 npcalive=5"));
}

TEST(EventText, SpeakerNumbersOfEachGame) {
  struct Case {
    std::string tag;
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> second;
  };
  for (const Case& c : {
           Case{"part=1 npc=12", 12, 12},
           Case{"NPC=7x", 7, 7},
           Case{"npc= 5", 0, 5},      // a blank ends the first game's digits
           Case{"npc=    5", 0, 5},   // within five characters
           Case{"npc=     5", 0, 0},  // beyond them
           Case{"npc=-3", 0, -3},
           Case{"npc=99999999999", 0, 99999},
           Case{"npcalive=2", std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(tagSpeaker(c.tag), c.first);
    EXPECT_EQ(secondEventTags.speaker(c.tag), c.second);
  }
  EXPECT_EQ(withoutHeroArms("IamFemale iammale female iammage,iamfighter"), ", , female ,,,");
}

TEST(EventText, PartsAreFoundInTextOrderForTheAudience) {
  const std::string text =
      "intro<part=1 iamfemale>Hers<part=1>His\r\n<part=12>Twelve<part=2 npc=3>Two<part=3 "
      "unclosed";
  const EventAudience a = maleMage();
  std::vector<std::string> seen;
  auto span = scanEventPart(
      text, 1, [&](std::string_view tag) { seen.emplace_back(tag); }, a);
  ASSERT_TRUE(span);
  EXPECT_EQ(text.substr(span->tagStart, span->bodyEnd - span->tagStart), "<part=1>His\r\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"part=1 iamfemale", "part=1"}));  // not part=12

  struct Case {
    std::int64_t part;
    std::optional<std::string> body;
    std::optional<std::int32_t> speaker;
  };
  for (const Case& c :
       {Case{1, "His\r\n", std::nullopt}, Case{12, "Twelve", std::nullopt}, Case{2, "Two", 3},
        Case{3, std::nullopt, std::nullopt}, Case{-1, std::nullopt, std::nullopt},
        Case{4, std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.part);
    const auto p = eventPartTag(text, c.part, a);
    EXPECT_EQ(p ? std::optional(p->body) : std::nullopt, c.body);
    EXPECT_EQ(EventPartSpeaker(text, c.part, a), c.speaker);
  }
  // A female hero gets the first variant; a part whose every variant is refused is not found.
  EventAudience her = a;
  her.HeroFemale = true;
  EXPECT_EQ(eventPartTag(text, 1, her)->tag, "part=1 iamfemale");
  EXPECT_FALSE(eventPartTag("<part=1 iamfemale>x<part=1 iamfighter>y", 1, a));
}

TEST(EventText, PartyAudienceAndSpeakerFacts) {
  EXPECT_FALSE(partyAudience({}, nullptr).HeroFemale);
  EXPECT_FALSE(partyAudience({}, nullptr).Speaker);

  mapload::Party party(2);
  party[0].FigureDir = "mfighter";
  party[1].FigureDir = "fmage";
  party[1].Mage = true;
  party[1].StartingHero = true;
  NPCFaces faces;
  faces[1] = {.Tokens = data::kTokenFemale | data::kTokenMage, .Start = true};
  faces[2] = {.Tokens = data::kTokenMe, .Archetype = true};
  faces[3] = {.Tokens = data::kTokenMySex | data::kTokenNotMySex | data::kTokenNotMyClass,
              .Start = true};
  faces[4] = {.Tokens = data::kTokenFemale};  // neither a start face nor an archetype

  const EventAudience a = partyAudience(party, &faces);
  EXPECT_TRUE(a.HeroFemale);
  EXPECT_TRUE(a.HeroMage);
  EXPECT_FALSE(a.NPCPresent);
  ASSERT_TRUE(a.Speaker);
  EXPECT_EQ(a.Speaker(1), (SpeakerFacts{true, true}));
  EXPECT_EQ(a.Speaker(2), (SpeakerFacts{true, true}));    // as the hero
  EXPECT_EQ(a.Speaker(3), (SpeakerFacts{false, false}));  // not the hero's sex or class
  EXPECT_EQ(a.Speaker(4), std::nullopt);
  EXPECT_EQ(a.Speaker(5), std::nullopt);
  EXPECT_EQ(a.speakerFacts("part=1 npc=3"), (SpeakerFacts{false, false}));
  EXPECT_EQ(a.speakerFacts("part=1"), std::nullopt);

  // Without a starting hero the first member reads; without faces no speaker is known.
  party[1].StartingHero = false;
  const EventAudience first = partyAudience(party, nullptr);
  EXPECT_FALSE(first.HeroFemale);
  EXPECT_FALSE(first.HeroMage);
  EXPECT_FALSE(first.Speaker);
}

TEST(EventText, EventTextsAreReadUnchangedAndDecodedFromCP866) {
  testkit::MemSource src;
  src.put("main/text/battle/m10/event03.txt", std::string_view("<part=1>\x8F \r\n"));
  src.put("main/text/battle/m0/event03.txt", std::string_view("never"));
  const auto text = ReadEventText(&src, 10, 3);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::string(text->begin(), text->end()), "<part=1>\x8F \r\n");
  EXPECT_FALSE(ReadEventText(&src, 10, 4));
  EXPECT_FALSE(ReadEventText(&src, 0, 3));
  EXPECT_FALSE(ReadEventText(&src, 10, 0));
  EXPECT_FALSE(ReadEventText(nullptr, 10, 3));
  EXPECT_EQ(decodeInstallText("\x8F \r\n"), "\u041f \r\n");
}

}  // namespace
}  // namespace vellmark::game
