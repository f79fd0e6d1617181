#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/nativebasis.h"
#include "sim/sections_test.h"
#include "sim/terminalactors.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Two units, and two removed ones the world still answers for: 5 keeps a body with a known
// maximum health and a native basis; 8 is fully decayed, came from the map and wore two items.
World terminalWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2)});
  w.currentTerminalActors = {
      {.ID = 5, .Cell = 0x0302, .HP = -700, .Stage = 2, .MaxHP = 40, .MaxHPPresent = true},
      {.ID = 8, .Cell = 1, .HP = -10001, .Stage = 5, .MapUnitID = 3, .Worn = 0x801},
  };
  w.removedNativeBases = {{5, WithBody({}, 12)}};
  return w;
}

const std::string kPayload =
    R"({"Actors":[{"ID":5,"Cell":770,"HP":-700,"Stage":2,"MaxHP":40,"MaxHPPresent":true},)"
    R"({"ID":8,"Cell":1,"HP":-10001,"Stage":5,"MapUnitID":3,"Worn":2049}]})";

TEST(TerminalActorSection, RoundTripWithTheCanonicalPayload) {
  const World w = terminalWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, 99);
  EXPECT_EQ(std::string(s.payload.begin(), s.payload.end()), kPayload);
  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.currentTerminalActors, w.currentTerminalActors);
  EXPECT_EQ(back.removedNativeBases, w.removedNativeBases) << "a terminal actor owns a basis";
  EXPECT_EQ(*MarshalBinary(back), *form);
}

TEST(TerminalActorSection, TheWriterChecksEveryRow) {
  struct Case {
    const char* name;
    std::function<void(CurrentTerminalActor&)> edit;
    bool sound;
  };
  const Case cases[] = {
      {"health -601", [](CurrentTerminalActor& a) { a.HP = -601; }, true},
      {"health -600", [](CurrentTerminalActor& a) { a.HP = -600; }, false},
      {"maximum health not present",
       [](CurrentTerminalActor& a) {
         a.MaxHP = 50;
         a.MaxHPPresent = false;
       },
       false},
      {"stage 6", [](CurrentTerminalActor& a) { a.Stage = 6; }, false},
      {"worn bit 12", [](CurrentTerminalActor& a) { a.Worn = 0x1000; }, false},
      {"last column", [](CurrentTerminalActor& a) { a.Cell = 0x000F; }, true},
      {"column past the map", [](CurrentTerminalActor& a) { a.Cell = 0x0010; }, false},
      {"row past the map", [](CurrentTerminalActor& a) { a.Cell = 0x1000; }, false},
      {"the first row's identity", [](CurrentTerminalActor& a) { a.ID = 5; }, false},
  };
  for (const Case& c : cases) {
    World w = terminalWorld();
    c.edit(w.currentTerminalActors[1]);
    EXPECT_EQ(messageOf(MarshalBinary(w)), c.sound
                                               ? ""
                                               : "sim: invalid current terminal actor " +
                                                     std::to_string(w.currentTerminalActors[1].ID))
        << c.name;
  }
}

TEST(TerminalActorSection, OnlyTheCanonicalPayloadIsRead) {
  const Bytes form = *MarshalBinary(terminalWorld());
  const simtest::Section s = simtest::splitSection(simtest::peelTo(form, 99), 99);
  const char* refusal = "malformed current terminal actor section";
  auto replaced = [&](std::string from, std::string to) {
    std::string text = kPayload;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string payload;
    std::string want;
  };
  const Case cases[] = {
      {"as written", kPayload, ""},
      {"empty", "", refusal},
      {"a space after a comma", replaced(",\"Cell\":770", ", \"Cell\":770"), refusal},
      {"keys in another order", replaced("\"ID\":5,\"Cell\":770", "\"Cell\":770,\"ID\":5"),
       refusal},
      {"an unknown key", replaced("\"Stage\":2", "\"Stage\":2,\"Age\":1"), refusal},
      {"a second value", kPayload + "{}", refusal},
      {"a field written at zero", replaced("\"Stage\":5", "\"Stage\":5,\"MaxHP\":0"), refusal},
      {"a unit's identity", replaced("\"ID\":5", "\"ID\":1"), refusal},
      {"a row the set check refuses", replaced("-10001", "-500"),
       "sim: invalid current terminal actor 8"},
  };
  for (const Case& c : cases) {
    simtest::Section bad = s;
    bad.payload.assign(c.payload.begin(), c.payload.end());
    World w = terminalWorld();
    w.removedNativeBases.clear();
    const World before = w;
    const Status st = unmarshalCurrentTerminalActors(w, simtest::closeSection(bad, 99), false);
    EXPECT_EQ(messageOf(st), c.want) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(w.currentTerminalActors, before.currentTerminalActors) << c.name;
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
