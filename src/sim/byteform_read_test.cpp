// The core reader's refusals, each worded and leaving the receiving world as it was.
#include <gtest/gtest.h>

#include <functional>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "testkit/world_builder.h"

#include "sim/helpers_test.h"

namespace vellmark::sim {
namespace {

using simtest::put32;

constexpr std::size_t kTinyRecords = 34 + 18;

Entity readTestUnit(EntityID id) {
  Entity e;
  e.ID = id;
  e.X = 1;
  e.Y = 1;
  e.HP = 10;
  e.MaxHP = 10;
  e.Reach = 1;
  e.ActorState = 11;
  return e;
}

// Two living units on a 3 x 2 map, the core form alone.
World readTestWorld() {
  World w;
  w.bounds = {3, 2};
  w.grid.assign(6, 0);
  w.cost.assign(6, 8);
  w.height.assign(6, 0);
  w.entities = {readTestUnit(5), readTestUnit(9)};
  w.routes.resize(2);
  w.carried.resize(2);
  w.equipment.resize(2);
  w.entityIDFloor = 10;
  return w;
}

Bytes readTestForm(const World& w) {
  auto form = MarshalBinary(w);
  EXPECT_TRUE(form) << form.error().message();
  return form ? *form : Bytes{};
}

// Decodes into a world holding a mission; a refusal must leave it exactly as it was.
std::string decodeRefusal(ByteSpan form) {
  World receiver = testkit::RichWorld(0);
  const Bytes before = *encodeInto(receiver, {});
  Status st = UnmarshalBinary(receiver, form);
  if (st) return "no error";
  EXPECT_EQ(*encodeInto(receiver, {}), before) << st.error().message();
  return st.error().message();
}

TEST(ByteFormRead, RefusesHeadersAndPlanes) {
  const World w = readTestWorld();
  const Bytes good = readTestForm(w);
  const std::size_t len = binaryBodyLen(w);
  struct Case {
    std::function<void(Bytes&)> patch;
    std::string want;
  };
  const std::vector<Case> cases = {
      {[](Bytes& b) { b.resize(33); }, "sim: byte form truncated: 33 byte(s), header alone is 34"},
      {[](Bytes& b) { b.clear(); }, "sim: byte form truncated: 0 byte(s), header alone is 34"},
      {[](Bytes& b) { b[0] = 148; },
       "sim: unknown byte form version 148, this build writes and reads 95 only"},
      {[](Bytes& b) { b[0] = 93; },
       "sim: unknown byte form version 93, this build writes and reads 95 only"},
      {[](Bytes& b) { b[29] = 0x02; }, "sim: byte form names routing mode 2, which is not defined"},
      {[](Bytes& b) { put32(b, 30, 5); },
       "sim: byte form declares 5 grid cell(s), want 6 for bounds 3x2"},
      {[](Bytes& b) { b[34 + 2] = 0x08; },
       "sim: grid cell 2 is 0x08: reserved block bits must be zero"},
      {[](Bytes& b) { put32(b, 25, 1000); },
       "sim: byte form declares 1000 entities, whose records are 492000 byte(s), and carries " +
           std::to_string(len - 18 - 34) + " byte(s) after its planes"},
      {[](Bytes& b) { b[b.size() - 77 + 0] = 2; }, "sim: session clock presence 2 is not 0 or 1"},
      {[](Bytes& b) { b[b.size() - 8] = 1; },
       "sim: entity identity floor 4294967306 exceeds namespace"},
      {[len](Bytes& b) { put32(b, len - 2504, 0x80000003); },
       "sim: missing source equipment prefix"},
      {[len](Bytes& b) { put32(b, len - 2504, 0x80000004); },
       "sim: invalid source equipment prefix"},
      {[len](Bytes& b) { put32(b, len - 2504, 0x7FFFFFFF); }, "sim: invalid actor-load span"},
      {[len](Bytes& b) { put32(b, len - 2508, 5); }, "sim: invalid instance-weight span"},
      {[len](Bytes& b) { put32(b, len - 2512, 172); }, "sim: invalid original dead span"},
  };
  for (const Case& c : cases) {
    Bytes form = good;
    c.patch(form);
    EXPECT_EQ(decodeRefusal(form), c.want);
  }
  for (std::uint8_t mode : {0x81, 0x40}) {
    Bytes form = good;
    form[29] = mode;
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, form));
    EXPECT_EQ(back.mode, mode & 0x3F);
    EXPECT_EQ(back.safeMode, (mode & 0x80) != 0);
    EXPECT_EQ(back.rng.original, (mode & 0x40) != 0);
  }
}

TEST(ByteFormRead, AWorldWithoutCellsDecodes) {
  World w;
  w.bounds = {0, 7};
  const Bytes form = readTestForm(w);
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, form));
  EXPECT_EQ(back.bounds, (Bounds{0, 7}));
  EXPECT_TRUE(back.grid.empty());
}

TEST(ByteFormRead, RefusesEntityRecords) {
  const Bytes good = readTestForm(readTestWorld());
  const std::size_t r0 = kTinyRecords, r1 = kTinyRecords + 492;
  struct Case {
    std::function<void(Bytes&)> patch;
    std::string want;
  };
  const std::vector<Case> cases = {
      {[&](Bytes& b) { put32(b, r0 + 294 + 4, 101); },
       "sim: entity 5 has invalid Potion attribute state"},
      {[&](Bytes& b) { put32(b, r0 + 310, 0xFFFFFFFF); },
       "sim: entity 5 has invalid Potion attribute state"},
      {[&](Bytes& b) { b[r0 + 327] = 1; },
       "sim: entity 5 has invalid retained Human movement context"},
      {[&](Bytes& b) {
         b[r0 + 326] = 1;
         put32(b, r0 + 333, 4);
       },
       "sim: entity 5 has invalid retained Human movement context"},
      {[&](Bytes& b) { b[r0 + 491] = 2; }, "sim: invalid source Group owner presence"},
      {[&](Bytes& b) { b[r0 + 48] = 5; },
       "sim: entity record 0: attack target tag is 5, want 0, 1, 2, 3 or 4"},
      {[&](Bytes& b) { b[r0 + 82] = 4; },
       "sim: entity record 0: always-hits byte is 4, want bits 0 and 1 only"},
      {[&](Bytes& b) { b[r0 + 290] = 2; }, "sim: entity record 0: Humanoid byte is 2, want 0 or 1"},
      {[&](Bytes& b) { b[r0 + 223] = 3; }, "sim: entity record 0: off-map byte is 3, want 0 or 1"},
      {[&](Bytes& b) { b[r0 + 228] = 2; },
       "sim: entity record 0: escort-presence byte is 2, want 0 or 1"},
      {[&](Bytes& b) { b[r0 + 260] = 2; },
       "sim: entity record 0: corpse-loot suppression byte is 2, want 0 or 1"},
      {[&](Bytes& b) { b[r0 + 265] = 2; },
       "sim: entity record 0: kill-credit presence byte is 2, want 0 or 1"},
      {[&](Bytes& b) { put32(b, r0 + 261, 4); },
       "sim: entity record 0: absent kill credit retains source 4"},
      {[&](Bytes& b) { put32(b, r0 + 44, 9); },
       "sim: entity record 0: victim 9, phase 0 and 0 tick(s) owed on a unit holding no attack "
       "order"},
      {[&](Bytes& b) { b[r0 + 39] = 1; },
       "sim: entity record 0: 1 transit tick(s) owed with no transit to owe them to"},
      {[&](Bytes& b) { b[r0 + 34] = 3; },
       "sim: entity record 0: movement domain is 3, which is not defined"},
      {[&](Bytes& b) {
         b[r0 + 24] = 2;
         put32(b, r0 + 16, 1);
       },
       "sim: pending attack carries a second destination operand"},
      {[&](Bytes& b) { b[r0 + 24] = 4; },
       "sim: entity record 0: destination tag is 4, want 0, 1, 2 or 3"},
      {[&](Bytes& b) {
         b[r0 + 24] = 1;
         b[r0 + 25] = 16;
       },
       "sim: entity record 0: stall count is 16, the limit is 16"},
      {[&](Bytes& b) { b[r0 + 25] = 1; },
       "sim: entity record 0: stall count is 1 on an entity with no target"},
      {[&](Bytes& b) {
         put32(b, r0 + 26, 0);
         b[r0 + 24] = 1;
         put32(b, r0 + 12, 2);
       },
       "sim: entity record 0: a target at (2,0) on a unit at 0/10, which is not alive"},
      {[&](Bytes& b) {
         put32(b, r0 + 26, 0);
         b[r0 + 41] = 4;
       },
       "sim: entity record 0: a transit of 0/4 on a unit at 0/10, which is not alive"},
      {[&](Bytes& b) {
         put32(b, r0 + 26, 0);
         b[r0 + 43] = 2;
       },
       "sim: entity record 0: a group speed of 2 on a unit at 0/10, which is not alive"},
      {[&](Bytes& b) {
         put32(b, r0 + 26, 0);
         b[r0 + 219] = 3;
       },
       "sim: entity record 0: cast recovery of 3 tick(s) on a unit at 0/10, which is not alive"},
      {[&](Bytes& b) { b[r0 + 92] = 5; },
       "sim: entity record 0: decay stage is 5, the deepest a body is stored at is 4"},
      {[&](Bytes& b) { b[r0 + 92] = 2; },
       "sim: entity record 0: decay stage 2 on a unit at 10/10, which is alive"},
      {[&](Bytes& b) { put32(b, r0 + 26, 0xFFFFFFF6); },
       "sim: entity record 0: no decay stage on a unit at -10/10, which is not alive"},
      {[&](Bytes& b) {
         put32(b, r0 + 26, 0xFFFFFFF6);
         b[r0 + 92] = 2;
         b[r0 + 93] = 1;
       },
       "sim: entity record 0: a dwell of 1 at decay stage 2, which owes none"},
      {[&](Bytes& b) { b[r0 + 100] = 4; },
       "sim: entity record 0: actor state is 4, which is not one of guard (11), patrol (10), "
       "defend (8), acquire (12), follow (17), retreat (22), engage (3), pickup completion (2) or "
       "support (23)"},
      {[&](Bytes& b) { b[r0 + 456] = 3; }, "sim: entity record 0: invalid current profile basis 3"},
      {[&](Bytes& b) { b[r0 + 182] = 2; }, "sim: entity record 0: gains-xp byte is 2, want 0 or 1"},
      {[&](Bytes& b) { b[r0 + 181] = 6; },
       "sim: entity record 0: experience slot is 6, the six this package holds are 0..5"},
      {[&](Bytes& b) { put32(b, r1, 5); }, "sim: entity record 1: id 5 does not ascend past 5"},
      {[&](Bytes& b) { put32(b, r1, 3); }, "sim: entity record 1: id 3 does not ascend past 5"},
      {[&](Bytes& b) {
         b[r1 + 265] = 1;
         put32(b, r1 + 261, 99);
       },
       "sim: entity record 1: kill-credit source 99 is absent"},
      {[&](Bytes& b) { b[r1 + 118] = 0; },
       "sim: entity record 1: reach is 0, which can never strike anything and has no value to "
       "fold onto"},
  };
  for (const Case& c : cases) {
    Bytes form = good;
    c.patch(form);
    EXPECT_EQ(decodeRefusal(form), c.want);
  }
}

TEST(ByteFormRead, DecodesCodedEntityBytes) {
  struct Case {
    std::uint8_t target_tag, attack_tag, hits;
    bool has_target, pending, has_attack, acquire, idle;
    AttackTargetKind attack_kind, pending_kind;
  };
  const Case cases[] = {
      {1, 0, 1, true, false, false, false, false, 0, 0},
      {2, 1, 2, false, true, true, false, false, 0, 0},
      {3, 2, 3, false, true, true, false, false, 1, 1},
      {0, 3, 0, false, false, true, true, false, 0, 0},
      {0, 4, 0, false, false, true, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes record(492, 0);
    record[12] = 17;
    record[24] = c.target_tag;
    record[48] = c.attack_tag;
    record[82] = c.hits;
    const detail::RawEntity raw = detail::parseEntityRecord(record);
    const Entity& e = raw.e;
    EXPECT_EQ(e.HasTarget, c.has_target);
    EXPECT_EQ(e.HasPendingAttackTarget, c.pending);
    EXPECT_EQ(e.PendingAttackTarget, c.pending ? 17u : 0u);
    EXPECT_EQ(e.PendingAttackTargetKind, c.pending_kind);
    EXPECT_EQ(e.TargetX, c.pending ? 0 : 17);
    EXPECT_EQ(e.HasAttackTarget, c.has_attack);
    EXPECT_EQ(e.AttackTargetKind, c.attack_kind);
    EXPECT_EQ(e.AcquirePursuit, c.acquire);
    EXPECT_EQ(e.PursuitIdle, c.idle);
    EXPECT_EQ(e.AlwaysHits, (c.hits & 1) != 0);
    EXPECT_EQ(e.Undying, (c.hits & 2) != 0);
  }
}

TEST(ByteFormRead, BodiesComeOutDecayed) {
  World w = readTestWorld();
  Entity& bones = w.entities[1];
  bones.HP = -20;
  bones.Decay = 2;
  bones.CorpseDecayed = true;
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, readTestForm(w)));
  EXPECT_TRUE(back.entities[1].CorpseDecayed);

  // A body with every mark of an older teardown finishes it; one point of health less does not.
  for (std::int32_t hp : {-10, -9}) {
    World legacy = readTestWorld();
    Entity& e = legacy.entities[1];
    e.HP = hp;
    e.Decay = 1;
    e.SuppressCorpseLoot = true;
    e.TreasureMax = -1;
    World out;
    ASSERT_TRUE(UnmarshalBinary(out, readTestForm(legacy)));
    EXPECT_EQ(out.entities[1].CorpseDecayed, hp == -10) << hp;
  }
}

TEST(ByteFormRead, ChecksTailBlocksAgainstTheWorld) {
  World w = readTestWorld();
  w.bounds = {6, 11};
  w.grid.assign(66, 0);
  w.cost.assign(66, 8);
  w.height.assign(66, 0);
  struct Case {
    std::vector<std::uint16_t> scorched;
    std::string want;
  };
  for (const Case& c : {Case{{0x0A05}, "no error"},
                        Case{{0x0A06}, "sim: scorched cell 0a06 is outside world bounds"},
                        Case{{0x0B05}, "sim: scorched cell 0b05 is outside world bounds"},
                        Case{{0x0105, 0x0105}, "sim: scorched cells are not strictly ordered"}}) {
    World s = w;
    s.scorchedCells = c.scorched;
    EXPECT_EQ(decodeRefusal(encodePlayInto(s, {})), c.want);
  }

  w.structures = {{.ID = 4, .Width = 2, .Height = 1, .Kind = 15}, {.ID = 6, .Kind = 15}};
  struct Use {
    std::function<void(World&)> change;
    std::string want;
  };
  const std::vector<Use> uses = {
      {[](World&) {}, "no error"},
      {[](World& x) { x.entities[0].OffMap = true; },
       "sim: invalid structure-use actor/target 5/4"},
      {[](World& x) {
         x.entities[0].HP = -5;
         x.entities[0].Decay = 1;
       },
       "sim: invalid structure-use actor/target 5/4"},
      {[](World& x) { x.structureUses[0].Structure = 6; },
       "sim: invalid structure-use actor/target 5/6"},
      {[](World& x) { x.structureUses[0].Entity = 8; },
       "sim: invalid structure-use actor/target 8/4"},
  };
  for (const Use& u : uses) {
    World s = w;
    s.structureUses = {{5, 4}};
    u.change(s);
    EXPECT_EQ(decodeRefusal(encodePlayInto(s, {})), u.want);
  }

  World clocks = readTestWorld();
  clocks.entities[1].ActionClock = {true, 77};
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, readTestForm(clocks)));
  EXPECT_EQ(back.entities[1].ActionClock, (ActionClock{true, 77}));
  EXPECT_EQ(back.entities[0].ActionClock, ActionClock{});
}

TEST(ByteFormRead, KeepsTheReceiversCarriedInputs) {
  World receiver = testkit::RichWorld(0);
  receiver.build.DeathSackCap = 3;
  receiver.build.HeroBodyRaise = true;
  receiver.straightCone.Lists[2] = {1, 2};
  receiver.burst.phases = 4;
  receiver.loadedRecord = 2;
  const World source = readTestWorld();
  ASSERT_TRUE(UnmarshalBinary(receiver, readTestForm(source)));
  EXPECT_EQ(receiver.entities, source.entities);
  EXPECT_TRUE(receiver.sacks.empty());
  EXPECT_EQ(receiver.script, nullptr);
  EXPECT_EQ(receiver.build.DeathSackCap, 3);
  EXPECT_TRUE(receiver.build.HeroBodyRaise);
  EXPECT_EQ(receiver.straightCone.Lists[2], (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(receiver.burst.phases, 4);
  EXPECT_EQ(receiver.loadedRecord, 2);
}

// The attack-notice footer sits before the identity floor: 7-byte records (identity, cell,
// scans) and their byte length.
TEST(ByteFormRead, AttackNotices) {
  World w = readTestWorld();
  w.entities[0].attackNotice = {0x0102, 0};
  w.entities[1].attackNotice = {0, 3};
  const Bytes form = readTestForm(w);
  const std::size_t end = form.size() - 4 - 8;  // the delivery footer and the floor
  EXPECT_EQ(Bytes(form.begin() + static_cast<std::ptrdiff_t>(end - 18),
                  form.begin() + static_cast<std::ptrdiff_t>(end)),
            (Bytes{5, 0, 0, 0, 2, 1, 0, 9, 0, 0, 0, 0, 0, 3, 14, 0, 0, 0}));
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, form));
  EXPECT_EQ(back.entities[0].attackNotice, w.entities[0].attackNotice);
  EXPECT_EQ(back.entities[1].attackNotice, w.entities[1].attackNotice);
  // No notices: the footer is its zero length alone.
  const Bytes none = readTestForm(readTestWorld());
  EXPECT_EQ(Bytes(none.end() - 16, none.end() - 12), (Bytes{0, 0, 0, 0}));

  struct Case {
    const char* name;
    std::function<void(Bytes&)> spoil;
    std::string want;
  };
  auto at = [end](Bytes& b, std::size_t back_from_end) -> std::uint8_t& {
    return b[end - back_from_end];
  };
  const Case cases[] = {
      {"span not a multiple of 7", [&](Bytes& b) { at(b, 4) = 17; },
       "sim: attack notice span exceeds actors or payload"},
      {"more records than units",
       [&](Bytes& b) {
         at(b, 4) = 21;
         b[25] = 2;
       },
       "sim: attack notice span exceeds actors or payload"},
      {"an empty record",
       [&](Bytes& b) {
         at(b, 14) = 0;
         at(b, 13) = 0;
       },
       "sim: attack notices are empty or not strictly ordered"},
      {"identities out of order", [&](Bytes& b) { at(b, 11) = 5; },
       "sim: attack notices are empty or not strictly ordered"},
      {"an absent unit", [&](Bytes& b) { at(b, 11) = 8; },
       "sim: attack notice actor 8 is absent or already owns an order"},
  };
  for (const Case& c : cases) {
    Bytes spoiled = form;
    c.spoil(spoiled);
    EXPECT_EQ(decodeRefusal(spoiled), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
