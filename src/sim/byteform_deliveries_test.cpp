// The spell-delivery section of the byte form and the save terms of pending deliveries.
#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/effectpayload.h"
#include "sim/helpers_test.h"
#include "sim/spelldeliveries.h"
#include "sim/spells.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Caster 1 at (3, 2) with a book cast in phase 1, foe 2 at (5, 5); a 16 by 16 map at tick 9.
// Spell 3 is a bolt, spell 4 the sacrifice area, spell 5 a cloud.
World sectionWorld() {
  World w = testkit::simWorld({testkit::simUnit(1, 3, 2, 1), testkit::simUnit(2, 5, 5, 2)});
  w.entities[0].MaxMana = w.entities[0].Mana = 40;
  w.tick = 9;
  w.spells = {SpellRule{.ID = 3,
                        .DamageMin = 4,
                        .DamageMax = 9,
                        .School = 2,
                        .TargetsUnit = true,
                        .Damaging = true},
              SpellRule{.ID = 4, .School = 1, .Area = true, .Distribution = 5},
              SpellRule{.ID = 5,
                        .Area = true,
                        .AreaDuration = 2,
                        .Radius = 1,
                        .EffectKind = 4,
                        .EffectMode = 1,
                        .EffectMagnitude = -2}};
  w.bookCasts = {BookCast{.Caster = 1, .Target = 2, .Spell = 3, .Remaining = 5, .Phase = 1}};
  return w;
}

// The same world with the bolt travelling, its cast paid, a bolt in flight to unit 2 and a
// sacrifice on its way to (7, 7).
World pendingWorld() {
  World w = sectionWorld();
  w.spells[0].Delivery = 2;
  w.spells[0].EffectSpeed = 128;
  w.spells[1].EffectSpeed = 64;
  w.bookCasts[0].Paid = true;
  EXPECT_TRUE(*queuePointDelivery(w, 0, 1, 6, w.spells[0]));
  SpellRule sacrifice = w.spells[1];
  sacrifice.Delivery = 2;
  queueSpellDelivery(w, SpellDelivery{.Caster = 1,
                                      .HasCaster = true,
                                      .FromX = 3,
                                      .FromY = 2,
                                      .X = 7,
                                      .Y = 7,
                                      .Rule = sacrifice,
                                      .Power = 12,
                                      .AtCell = true});
  return w;
}

Bytes bodyOf(const World& w) {
  Bytes form = appendSpellDeliveries(w, {});
  return Bytes(form.begin(), form.end() - 4);
}

// A section around a body.
Bytes sectionOf(Bytes body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return body;
}

void putU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A section of no columns and no paid casts holding one delivery written as `text`.
Bytes oneDelivery(std::string_view text) {
  Bytes body;
  putU32(body, 0);
  putU32(body, 0);
  putU32(body, 1);
  putU32(body, static_cast<std::uint32_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
  return sectionOf(body);
}

TEST(SpellDeliverySection, WritesTheFixedLayoutAndTheOneJSONForm) {
  World w = sectionWorld();
  EXPECT_EQ(appendSpellDeliveries(w, {7}), (Bytes{7, 0, 0, 0, 0})) << "nothing to carry";
  const Bytes empty{7, 0, 0, 0, 0};
  auto none = splitSpellDeliveries(empty);
  ASSERT_TRUE(none);
  EXPECT_EQ(Bytes(none->rest.begin(), none->rest.end()), Bytes{7});
  EXPECT_TRUE(none->columns.empty() && none->paid.empty() && none->deliveries.empty());

  const SpellDelivery d{
      .BirthTick = 4,
      .Caster = 1,
      .Target = 2,
      .HasCaster = true,
      .FromX = 3,
      .FromY = -2,
      .X = 5,
      .Y = 5,
      .Rule = SpellRule{.ID = 3, .DamageMin = 4, .Delivery = 1, .Arm = -1},
      .Remaining = 7,
      .Payload = SavedEffect{.Class = "Effect", .E3C = 16, .E40 = 70000, .E0C = 3},
      .Released = true};
  const std::string zeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  EXPECT_EQ(
      spellDeliveryJSON(d),
      "{\"BirthTick\":4,\"FanHead\":false,\"Caster\":1,\"Target\":2,\"HasCaster\":true,"
      "\"FromX\":3,\"FromY\":-2,\"X\":5,\"Y\":5,\"Rule\":{\"Delivery\":1,\"EffectSpeed\":0,"
      "\"ID\":3,\"Complication\":0,\"ManaCost\":0,\"School\":0,\"MaxRange\":0,\"DamageMin\":4,"
      "\"DamageMax\":0,\"TargetsUnit\":false,\"Damaging\":false,\"Defensive\":false,"
      "\"Restorative\":false,\"Area\":false,\"Distribution\":0,\"Radius\":0,"
      "\"AreaDuration\":0,\"SpellDuration\":0,\"EffectKind\":0,\"EffectMode\":0,"
      "\"EffectMagnitude\":0,\"EffectDuration\":0,\"Arm\":-1},\"Power\":0,\"Remaining\":7,"
      "\"AtCell\":false,\"Facing\":0,\"FixedFacing\":false,\"Payload\":{\"Class\":\"Effect\","
      "\"E3C\":16,\"E3D\":0,\"E40\":70000,\"E0C\":3,\"DirectDamage\":[" +
          zeros + "]},\"Released\":true}");
  auto back = parseSpellDeliveryJSON(spellDeliveryJSON(d));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, d);

  // A stored area keeps an absent cell list apart from an empty one.
  SpellDelivery area = d;
  area.Current = AreaSaveState{.Key = 0x0505, .Spell = 3, .Mode = 1};
  for (auto cells : {std::optional<std::vector<std::uint16_t>>{},
                     std::optional<std::vector<std::uint16_t>>{std::vector<std::uint16_t>{}}}) {
    area.Current->Cells = cells;
    const std::string text = spellDeliveryJSON(area);
    EXPECT_NE(text.find(cells ? "\"Cells\":[]" : "\"Cells\":null"), std::string::npos);
    EXPECT_EQ(*parseSpellDeliveryJSON(text), area);
  }
}

TEST(SpellDeliverySection, RoundTripsThroughTheByteForm) {
  const World w = pendingWorld();
  ASSERT_EQ(w.deliveries.size(), 2u);
  auto split = splitSpellDeliveries(appendSpellDeliveries(w, {}));
  ASSERT_TRUE(split) << split.error().message();
  EXPECT_EQ(split->columns, (std::vector<SpellDeliveryColumn>{{3, 2, 128}, {4, 0, 64}}));
  EXPECT_EQ(split->paid, std::vector<EntityID>{1});
  EXPECT_EQ(split->deliveries, w.deliveries);

  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back = sectionWorld();
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << messageOf(st);
  EXPECT_EQ(back.deliveries, w.deliveries);
  EXPECT_EQ(back.spells, w.spells);
  EXPECT_TRUE(back.bookCasts[0].Paid);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

TEST(SpellDeliverySection, RefusesMalformedBytes) {
  const std::string good = spellDeliveryJSON(pendingWorld().deliveries[0]);
  std::string spaced = good;
  spaced.insert(1, " ");
  std::string extra = good;
  extra.insert(1, "\"Extra\":1,");
  std::string reordered = good;
  reordered.replace(reordered.find("\"FanHead\":false,"), 16, "");
  reordered.insert(1, "\"FanHead\":false,");
  std::string long_text = good;
  long_text.insert(long_text.size() - 1, std::string(2049 - good.size(), ' '));
  ASSERT_EQ(long_text.size(), 2049u);
  Bytes three_zeros;
  for (int i = 0; i < 3; ++i) putU32(three_zeros, 0);
  Bytes one_column;
  putU32(one_column, 1);
  struct Case {
    const char* name;
    Bytes form;
  };
  const Case cases[] = {
      {"too short", Bytes{0, 0, 0}},
      {"length past the start", Bytes{5, 0, 0, 0}},
      {"three zero counts", sectionOf(three_zeros)},
      {"a column cut short", sectionOf(one_column)},
      {"spaces", oneDelivery(spaced)},
      {"an unknown key", oneDelivery(extra)},
      {"keys in another order", oneDelivery(reordered)},
      {"a second value", oneDelivery(good + "{}")},
      {"2049 bytes", oneDelivery(long_text)},
      {"not JSON", oneDelivery("{")},
      {"a wrong type", oneDelivery("[]")},
      {"trailing body bytes",
       [&] {
         Bytes b = bodyOf(pendingWorld());
         b.push_back(0);
         return sectionOf(b);
       }()},
  };
  ASSERT_TRUE(splitSpellDeliveries(oneDelivery(good)));
  for (const Case& c : cases) {
    auto got = splitSpellDeliveries(c.form);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), "sim: malformed spell delivery section") << c.name;
  }
}

TEST(SpellDeliverySection, AdoptingChecksColumnsCastsAndDeliveries) {
  const World pending = pendingWorld();
  struct Case {
    const char* name;
    std::function<void(std::vector<SpellDeliveryColumn>&, std::vector<EntityID>&,
                       std::vector<SpellDelivery>&, World&)>
        edit;
    const char* want;
  };
  const Case cases[] = {
      {"columns out of order", [](auto& c, auto&, auto&, World&) { std::swap(c[0], c[1]); },
       "sim: invalid spell delivery columns"},
      {"an unknown spell", [](auto& c, auto&, auto&, World&) { c[0].ID = 99; },
       "sim: invalid spell delivery columns"},
      {"a column that does not travel", [](auto& c, auto&, auto&, World&) { c[1].EffectSpeed = 0; },
       "sim: invalid spell delivery columns"},
      {"a paid cast out of phase 1",
       [](auto&, auto&, auto&, World& w) { w.bookCasts[0].Phase = 2; }, "sim: invalid paid cast"},
      {"a paid cast of no caster", [](auto&, auto& p, auto&, World&) { p[0] = 2; },
       "sim: invalid paid cast"},
      {"born after now", [](auto&, auto&, auto& d, World&) { d[0].BirthTick = 10; },
       "sim: invalid prepared spell delivery"},
      {"a fan head at a cell", [](auto&, auto&, auto& d, World&) { d[1].FanHead = true; },
       "sim: invalid prepared spell delivery"},
      {"a rule still travelling", [](auto&, auto&, auto& d, World&) { d[0].Rule.Delivery = 2; },
       "sim: invalid prepared spell delivery"},
      {"a caster without its flag", [](auto&, auto&, auto& d, World&) { d[0].HasCaster = false; },
       "sim: invalid prepared spell delivery"},
      {"at the map's width", [](auto&, auto&, auto& d, World&) { d[1].X = 16; },
       "sim: spell delivery destination outside map"},
      {"a bad payload class", [](auto&, auto&, auto& d, World&) { d[0].Payload->Class = "Bolt"; },
       "sim: invalid carried Effect class \"Bolt\""},
      {"a sacrifice to build without a stored area",
       [](auto&, auto&, auto& d, World&) { d[1].ConstructSacrifice = true; },
       "sim: invalid deferred sacrifice construction"},
      {"a stored area elsewhere",
       [](auto&, auto&, auto& d, World&) {
         d[1].Current =
             AreaSaveState{.Key = 0x0101, .Spell = 4, .Mode = 2, .Payload = d[1].Payload};
       },
       "sim: invalid prepared area delivery"},
  };
  auto split = splitSpellDeliveries(appendSpellDeliveries(pending, {}));
  ASSERT_TRUE(split);
  {
    World w = sectionWorld();
    ASSERT_TRUE(applySpellDeliveryState(w, split->columns, split->paid, split->deliveries));
    SpellDelivery stored = w.deliveries[1];
    stored.Current = AreaSaveState{.Key = 0x0707, .Spell = 4, .Mode = 2, .Payload = stored.Payload};
    w.deliveries[1] = stored;
    EXPECT_FALSE(spellDeliveryFault(w)) << "a stored area where it lands";
  }
  for (const Case& c : cases) {
    World w = sectionWorld();
    auto columns = split->columns;
    auto paid = split->paid;
    auto deliveries = split->deliveries;
    c.edit(columns, paid, deliveries, w);
    const Status st = applySpellDeliveryState(w, columns, paid, deliveries);
    EXPECT_EQ(messageOf(st), c.want) << c.name;
  }
  // The encoder refuses such a world too, and the reader refuses it atomically.
  World bad = pending;
  bad.deliveries[0].BirthTick = 99;
  auto refused = MarshalBinary(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("sim: invalid prepared spell delivery"),
            std::string::npos);
}

TEST(SpellDeliverySection, SaveStatesOfPendingDeliveries) {
  for (bool released : {false, true}) {
    World w = pendingWorld();
    for (SpellDelivery& d : w.deliveries) d.Released = released;
    const std::vector<SpellDeliverySaveState> s = NativeSpellDeliverySaveStates(w);
    ASSERT_EQ(s.size(), 2u);

    // A point bolt: direct damage, no school, nothing special.
    const SpellDeliverySaveState& bolt = s[0];
    EXPECT_TRUE(bolt.HasTarget);
    EXPECT_EQ(bolt.Target, 2u);
    EXPECT_TRUE(bolt.Attribution);
    ASSERT_TRUE(bolt.Area.Payload);
    EXPECT_EQ(bolt.Area.Payload->Class, "Effect_DirectDamage");
    EXPECT_EQ(bolt.Area.Key, 0x0505);
    EXPECT_EQ(bolt.Area.Mode, 1);
    EXPECT_FALSE(bolt.Policy.School);
    EXPECT_FALSE(bolt.Policy.Special);
    EXPECT_TRUE(bolt.Policy.DerivedArea);
    EXPECT_EQ(bolt.Policy.Power, 6);

    // The sacrifice: the placeholder payload, its school and the rule's operands.
    const SpellDeliverySaveState& sacrifice = s[1];
    EXPECT_TRUE(sacrifice.AtCell);
    EXPECT_FALSE(sacrifice.HasTarget);
    EXPECT_EQ(sacrifice.Area.Mode, 2);
    EXPECT_EQ(sacrifice.Area.Key, 0x0707);
    EXPECT_EQ(sacrifice.Area.Payload, (SavedEffect{.Class = "Effect", .E0C = 4}));
    EXPECT_EQ(sacrifice.Policy.School, std::optional<std::uint8_t>{1});
    ASSERT_TRUE(sacrifice.Policy.Special);
    EXPECT_EQ(sacrifice.Policy.Distribution, 5);
    EXPECT_EQ(sacrifice.Policy.Origin.has_value(), released);
    if (released) {
      EXPECT_EQ(*sacrifice.Policy.Origin, (CellPoint{3, 2}));
      EXPECT_EQ(*sacrifice.Policy.ReleasedTimer, w.deliveries[1].Remaining);
    }
  }
}

}  // namespace
}  // namespace vellmark::sim
