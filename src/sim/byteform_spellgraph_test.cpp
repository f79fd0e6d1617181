#include <functional>

#include <gtest/gtest.h>

#include "sim/areaeffects.h"
#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/sections_test.h"
#include "sim/spellgraph.h"
#include "sim/tick.h"
#include "testkit/castworld.h"
#include "testkit/spellgraphworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

constexpr std::uint16_t kCloud = testkit::kGraphCloud;

TEST(SpellGraphSection, AWorldInFlightRoundTripsAndStepsOnAlikeInBothGames) {
  for (const bool second : {false, true}) {
    World w = testkit::spellGraphWorld(second);
    ASSERT_TRUE(StepReported(w, {})) << second;
    ASSERT_TRUE(w.savedSpellGraph) << second;
    ASSERT_TRUE(w.effectOrder) << second;
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << form.error().message();
    ASSERT_TRUE(simtest::holdsSection(*form, 98)) << second;
    World back;
    const Status st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << st.error().message();
    EXPECT_EQ(back.savedSpellGraph, w.savedSpellGraph) << second;
    EXPECT_EQ(back.effectOrder, w.effectOrder) << second;
    EXPECT_EQ(back.effects, w.effects) << second;
    EXPECT_EQ(back.savedWorldEffects, w.savedWorldEffects) << second;
    EXPECT_EQ(back.savedSpellEffects, w.savedSpellEffects) << second;
    EXPECT_EQ(*MarshalBinary(back), *form) << second;
    CopyCarriedInputs(back, w);
    // The transport lands its point on unit 2 on the way; both worlds stay alike.
    for (int tick = 0; tick < 3; ++tick) {
      ASSERT_TRUE(StepReported(w, {}));
      auto stepped = StepReported(back, {});
      ASSERT_TRUE(stepped) << stepped.error().message();
      EXPECT_EQ(Hash(back), Hash(w)) << second << " tick " << tick;
    }
    EXPECT_EQ(back.entities[1].HP, 22) << second;
  }
}

// Takes the graph and its tree form, and the order, from the world.
void dropGraph(World& w) {
  w.savedSpellGraph.reset();
  w.savedSpellEffects.clear();
  w.effectOrder.reset();
}

void dropAreas(World& w) {
  w.effects.clear();
  w.effectOrder.reset();
}

TEST(SpellGraphSection, TheSectionIsWrittenOnlyWithSomethingToCarry) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    int version;  // 0: none
  };
  const Case cases[] = {
      {"everything", [](World&) {}, 98},
      {"no restored payload", [](World& w) { w.effects[0].Current.reset(); }, 97},
      {"only the graph",
       [](World& w) {
         dropAreas(w);
         w.savedWorldEffects->Tokens.clear();
       },
       97},
      {"only a token",
       [](World& w) {
         dropGraph(w);
         dropAreas(w);
       },
       97},
      {"only a restored cloud",
       [](World& w) {
         dropGraph(w);
         w.savedWorldEffects->Tokens.clear();
       },
       98},
      {"nothing",
       [](World& w) {
         dropGraph(w);
         dropAreas(w);
         w.savedWorldEffects->Tokens.clear();
       },
       0},
      {"an empty kept order",
       [](World& w) {
         dropGraph(w);
         dropAreas(w);
         w.savedWorldEffects->Tokens.clear();
         w.effectOrder.emplace();
       },
       0},
  };
  for (const Case& c : cases) {
    World w = testkit::spellGraphWorld(false);
    c.edit(w);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << c.name << ": " << form.error().message();
    EXPECT_EQ(simtest::holdsSection(*form, 97), c.version == 97) << c.name;
    EXPECT_EQ(simtest::holdsSection(*form, 98), c.version == 98) << c.name;
  }
}

// The small world of the hand-checked payload: one area node with a caster, a kept order that
// puts the cloud first, the restored cloud and one token.
World smallWorld() {
  World w = testkit::spellGraphWorld(false);
  SavedSpellGraph g{.Nodes =
                        std::vector<SavedSpellNode>{
                            {.Value = {.Class = kAreaEffectClass, .AE48 = {0, 2, 0, 0}, .AE4C = 5},
                             .Spell = kCloud,
                             .Caster = 1,
                             .HasCaster = true}},
                    .Roots = std::vector<std::uint32_t>{1}};
  w.savedSpellGraph.reset();
  EXPECT_TRUE(ImportSavedSpellGraph(w, g));
  return w;
}

const std::string kZeros24 = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
const std::string kDamage11 = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,0,0,0]";

const std::string kSmallBody =
    R"({"Graph":{"Nodes":[{"Value":{"Class":"AreaEffect","SE40":0,"SE41":0,"PE48":null,)"
    R"("PE44":0,"AE48":[0,2,0,0],"AE4C":5,"AE44":null,"ST44":null,"ST48":null,"ST4C":0},)"
    R"("Spell":8,"Primary":0,"Fallback":0,"Target":0,"HasTarget":false,"Retired":false,)"
    R"("Caster":1,"HasCaster":true}],"Roots":[1]},)"
    R"("Order":[{"Kind":3,"Index":0},{"Kind":1,"Index":1}],)"
    R"("Areas":[{"Index":0,"Value":{"Radius":2,"Stopped":false,"Payload":)"
    R"({"Class":"Effect_DirectDamage","E3C":0,"E3D":0,"E40":0,"E0C":1,"DirectDamage":)" +
    kDamage11 +
    R"(}}}],"Tokens":[{"Position":[1,2,3,0,0,0,0,0,0,0,0,0],"RuntimeID":77,"T0C":4,"T0E":0,)"
    R"("T08":0,"T18":0,"T1C":0,"Identity":9,"Reference":12}]})";

TEST(SpellGraphSection, ThePayloadIsTheCanonicalDocument) {
  const World w = smallWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::innerSection(*form, 98);
  EXPECT_EQ(std::string(s.payload.begin(), s.payload.end()), kSmallBody);
  EXPECT_TRUE(s.inner[0] == 95 || s.inner[0] == 96);
  // A node whose caster is 0 leaves both caster keys out.
  SpellContinuation c = currentSpellContinuation(w);
  (*c.Graph->Nodes)[0].Caster = 0;
  (*c.Graph->Nodes)[0].HasCaster = false;
  const std::string text = spellContinuationJSON(c);
  EXPECT_EQ(text.find("Caster"), std::string::npos);
  EXPECT_EQ(parseSpellContinuation(text).value_or(SpellContinuation{}), c);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text with the run from `from` up to `until` replaced by `with`.
std::string spliced(std::string text, const std::string& from, const std::string& until,
                    const std::string& with) {
  const std::size_t at = text.find(from);
  const std::size_t end = text.find(until, at);
  EXPECT_NE(end, std::string::npos) << from;
  if (end != std::string::npos) text.replace(at, end - at, with);
  return text;
}

// A node value whose transports nest `depth` effects deep.
std::string nestedValue(int depth) {
  std::string v = R"({"Class":"SpellTransport","ST44":)";
  for (int i = 1; i < depth; ++i) v += R"({"Class":"SpellTransport","ST44":)";
  v += "null";
  for (int i = 0; i < depth; ++i) v += "}";
  return v;
}

TEST(SpellGraphSection, TheReaderRefusesAllButTheCanonicalDocumentAndLeavesTheWorld) {
  const Bytes form = *MarshalBinary(smallWorld());
  const simtest::Section s = simtest::innerSection(form, 98);
  const std::string body(s.payload.begin(), s.payload.end());
  const std::string malformed = "malformed saved spell graph section";
  const std::string no_areas = spliced(body, ",\"Areas\"", ",\"Tokens\"", "");
  const std::string node_value = "{\"Class\":\"AreaEffect\"";
  struct Case {
    const char* name;
    std::string body;
    int version;
    int inner;  // 0: as written
    std::string want;
  };
  const Case cases[] = {
      {"as written", body, 98, 0, ""},
      {"empty", "", 98, 0, malformed},
      {"a space after a comma", replaced(body, ",\"Roots\"", ", \"Roots\""), 98, 0, malformed},
      {"keys in another order", replaced(body, R"("Kind":3,"Index":0)", R"("Index":0,"Kind":3)"),
       98, 0, malformed},
      {"an unknown key", replaced(body, R"("Retired":false,)", R"("Retired":false,"Age":1,)"), 98,
       0, malformed},
      {"HasCaster false written out",
       replaced(body, R"("Caster":1,"HasCaster":true)", R"("HasCaster":false)"), 98, 0, malformed},
      {"a second value", body + "{}", 98, 0, malformed},
      {"a number past its field", replaced(body, R"("Kind":3)", R"("Kind":259)"), 98, 0, malformed},
      {"a negative number", replaced(body, R"("RuntimeID":77)", R"("RuntimeID":-77)"), 98, 0,
       malformed},
      {"a short byte array", replaced(body, "[0,2,0,0]", "[0,2,0]"), 98, 0, malformed},
      {"a text for a number", replaced(body, R"("AE4C":5)", R"("AE4C":"5")"), 98, 0, malformed},
      {"areas under version 97", body, 97, 0, malformed},
      {"no areas under version 98", no_areas, 98, 0, malformed},
      {"no areas under version 97", no_areas, 97, 0, ""},
      {"an area index at the count", replaced(body, R"("Index":0,"Value")", R"("Index":1,"Value")"),
       98, 0, malformed},
      {"the same area twice",
       replaced(body, R"("Areas":[)",
                R"("Areas":[{"Index":0,"Value":{"Radius":2,"Stopped":false,"Payload":)"
                R"({"Class":"Effect","E3C":0,"E3D":0,"E40":0,"E0C":1,"DirectDamage":)" +
                    kZeros24 + "}}},"),
       98, 0, malformed},
      {"a plain payload with damage bytes",
       replaced(body, R"("Class":"Effect_DirectDamage")", R"("Class":"Effect")"), 98, 0, malformed},
      {"a node the carried effects do not match", replaced(body, R"("AE4C":5)", R"("AE4C":6)"), 98,
       0, "sim: invalid saved spell graph"},
      {"an order missing the cloud", replaced(body, R"({"Kind":3,"Index":0},)", ""), 98, 0,
       "sim: world effect order differs from current roots"},
      {"an inner form of version 94", body, 98, 94, malformed},
      {"effects nested 16 deep", spliced(body, node_value, ",\"Spell\":8", nestedValue(16)), 98, 0,
       "sim: invalid saved spell graph"},
      {"effects nested 17 deep", spliced(body, node_value, ",\"Spell\":8", nestedValue(17)), 98, 0,
       malformed},
  };
  for (const Case& c : cases) {
    simtest::Section bad = s;
    bad.payload.assign(c.body.begin(), c.body.end());
    if (c.inner != 0) bad.inner[0] = static_cast<std::uint8_t>(c.inner);
    World w = smallWorld();
    w.savedSpellGraph.reset();
    w.effectOrder.reset();
    w.effects.clear();
    const std::uint64_t before = Hash(w);
    const Status st = unmarshalSavedSpellGraph(
        w, simtest::closeSection(bad, static_cast<std::uint8_t>(c.version)), false);
    EXPECT_EQ(messageOf(st), c.want) << c.name;
    if (!c.want.empty()) {
      EXPECT_EQ(Hash(w), before) << c.name;
    }
  }
}

TEST(SpellGraphSection, ListsAreCappedAsTheyAreRead) {
  for (const std::size_t n : {std::size_t{65534}, std::size_t{65535}}) {
    std::string text = R"({"Graph":{"Nodes":null,"Roots":[)";
    for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "1" : ",1";
    text += "]},\"Order\":null}";
    auto c = parseSpellContinuation(text);
    EXPECT_EQ(c.has_value(), n == 65534) << n;
    if (c) {
      EXPECT_EQ(c->Graph->Roots->size(), n);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
