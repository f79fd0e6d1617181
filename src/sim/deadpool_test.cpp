#include "sim/deadpool.h"

#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

// Eight units, identities 1 to 8 at indices 0 to 7, of the second game (which keeps a dead
// list) or the first.
World eightUnits(bool second) {
  std::vector<Entity> units;
  for (EntityID id = 1; id <= 8; ++id) units.push_back(testkit::simUnit(id, id, 1));
  World w = testkit::simWorld(std::move(units), second ? testkit::dialectScript(1) : nullptr);
  testkit::buildGroupTable(w);
  return w;
}

// A body past dying: in the terminal registry.
void fell(Entity& e) {
  e.HP = -20;
  e.Decay = 2;
  e.CorpseDecayed = true;
}

// Fells the units at the indices in order of death and ranks them as the decay code does.
void dieInOrder(World& w, std::initializer_list<std::size_t> rows) {
  for (std::size_t row : rows) {
    fell(w.entities[row]);
    rankDead(w, row);
  }
}

// The payload of the outermost section when it is the dead-rank section, else empty.
std::vector<std::uint32_t> deadRankPayload(const Bytes& form) {
  std::vector<std::uint32_t> out;
  if (form.empty() || form[0] != 138) return out;
  const std::size_t n = form.size();
  const std::size_t len = bytesio::le32(form.data() + n - 9);
  for (std::size_t off = n - 9 - len; off < n - 9; off += 4) {
    out.push_back(bytesio::le32(form.data() + off));
  }
  return out;
}

TEST(DeadList, RanksFollowDeathOrderAndRoundTrip) {
  struct Case {
    const char* name;
    std::initializer_list<std::size_t> order;
    std::vector<EntityID> dead_list;
    std::vector<std::uint32_t> section;  // empty: not written
  };
  const Case cases[] = {
      {"unit order", {2, 5, 7}, {3, 6, 8}, {}},
      {"out of unit order", {7, 2, 5}, {8, 3, 6}, {7, 2, 5}},
  };
  for (const Case& c : cases) {
    World w = eightUnits(true);
    dieInOrder(w, c.order);
    EXPECT_EQ(DeadList(w), c.dead_list) << c.name;
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << c.name << ": " << form.error().message();
    EXPECT_EQ(deadRankPayload(*form), c.section) << c.name;
    World back;
    auto st = UnmarshalBinary(back, *form);
    ASSERT_TRUE(st) << c.name << ": " << st.error().message();
    EXPECT_EQ(DeadList(back), c.dead_list) << c.name;
    auto again = MarshalBinary(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *form) << c.name;
  }
  // Decoding the out-of-order section gives ranks 1, 2, 3 to units 7, 2, 5.
  World w = eightUnits(true);
  dieInOrder(w, {7, 2, 5});
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *MarshalBinary(w)));
  EXPECT_EQ(back.entities[7].deadRank, 1u);
  EXPECT_EQ(back.entities[2].deadRank, 2u);
  EXPECT_EQ(back.entities[5].deadRank, 3u);
}

TEST(DeadList, UnrankedBodiesComeFirstInUnitOrder) {
  World w = eightUnits(false);  // the first game ranks nothing
  dieInOrder(w, {6, 1});
  w.entities[4].deadRank = 1;
  fell(w.entities[4]);
  EXPECT_EQ(DeadList(w), (std::vector<EntityID>{2, 7, 5}));
}

TEST(DeadList, MalformedSectionsAreRefused) {
  World w = eightUnits(true);
  dieInOrder(w, {7, 2, 5});
  const Bytes form = *MarshalBinary(w);
  const std::size_t n = form.size();
  const std::size_t start = n - 9 - 12;
  ASSERT_EQ(deadRankPayload(form).size(), 3u);
  struct Case {
    const char* name;
    std::uint32_t second;  // the index written as the section's second entry
  } cases[] = {{"a living unit", 0}, {"a unit twice", 7}, {"no such unit", 8}};
  for (const Case& c : cases) {
    Bytes bad = form;
    bad[start + 4] = static_cast<std::uint8_t>(c.second);
    World out;
    auto st = UnmarshalBinary(out, bad);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), "malformed dead rank section") << c.name;
    EXPECT_TRUE(out.entities.empty()) << c.name;
  }
  // A payload of 6 bytes: the length word and the section shortened by 6.
  Bytes short_form(form.begin(), form.begin() + static_cast<std::ptrdiff_t>(start + 6));
  short_form.insert(short_form.end(), form.end() - 9, form.end());
  short_form[short_form.size() - 9] = 6;
  World out;
  auto st = UnmarshalBinary(out, short_form);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "malformed dead rank section");
}

TEST(DeadList, WriterRefusesAListItsReaderRefuses) {
  World w = eightUnits(true);
  dieInOrder(w, {7, 2});
  w.entities[7].Dwell = 3;
  auto form = MarshalBinary(w);
  ASSERT_FALSE(form);
  EXPECT_EQ(form.error().message(),
            "sim: dead list holds actor 8, which is alive or still dwelling");
  // In unit order no section is written, so nothing is refused.
  World ordered = eightUnits(true);
  dieInOrder(ordered, {2, 7});
  ordered.entities[7].Dwell = 3;
  EXPECT_TRUE(MarshalBinary(ordered));
}

TEST(DeadList, LoadDeadList) {
  World first = eightUnits(false);
  fell(first.entities[3]);
  const World before = first;
  const EntityID saved[] = {4};
  LoadDeadList(first, saved);
  EXPECT_EQ(first.entities, before.entities);

  World w = eightUnits(true);
  for (std::size_t row : {1u, 3u, 6u}) fell(w.entities[row]);
  w.entities[6].deadRank = 4;
  // 9 is unknown, 1 is alive, 7 is ranked already: skipped.
  const EntityID list[] = {9, 4, 1, 7, 2};
  LoadDeadList(w, list);
  EXPECT_EQ(w.entities[3].deadRank, 5u);
  EXPECT_EQ(w.entities[1].deadRank, 6u);
  EXPECT_EQ(w.entities[0].deadRank, 0u);
  EXPECT_EQ(DeadList(w), (std::vector<EntityID>{7, 4, 2}));
}

TEST(DeadPool, LowestEligibleIdentity) {
  World w = eightUnits(false);
  w.currentTerminalActors = {{.ID = 12, .HP = -700, .Stage = 1}, {.ID = 15, .Stage = 0}};
  OriginalDeadRecord living;
  living.ID = 3;  // also the identity of a unit of the world
  living.Current.Stage = 5;
  w.originalDead = {living};
  EXPECT_EQ(pooledDead(w), std::optional<EntityID>(15));

  OriginalDeadRecord gone = living;
  gone.ID = 11;
  OriginalDeadRecord early = living;
  early.ID = 10;
  early.Current.Stage = 4;  // not terminal yet
  w.originalDead.push_back(gone);
  w.originalDead.push_back(early);
  EXPECT_EQ(pooledDead(w), std::optional<EntityID>(11));

  World empty = eightUnits(false);
  EXPECT_FALSE(pooledDead(empty));
}

TEST(DeadPool, CreationTakesTheLowestIdentityOnlyWhenPooled) {
  World w = eightUnits(false);
  w.currentTerminalActors = {{.ID = 15}, {.ID = 20}, {.ID = 15, .Stage = 2}};
  const World before = w;

  ActorCreationProfile plain{.reuse = 4};
  EXPECT_EQ(poolCreation(w, plain), plain);
  EXPECT_EQ(w.currentTerminalActors, before.currentTerminalActors);

  const ActorCreationProfile got = poolCreation(w, {.pooled = true});
  EXPECT_EQ(got.reuse, 15u);
  EXPECT_TRUE(got.pooled);
  ASSERT_EQ(w.currentTerminalActors.size(), 1u);
  EXPECT_EQ(w.currentTerminalActors[0].ID, 20u);

  // The pool drained, the profile comes back as it was.
  takePooledDead(w, 20);
  EXPECT_EQ(poolCreation(w, {.pooled = true, .reuse = 2}).reuse, 2u);
}

TEST(DeadPool, TakingAnIdentityClearsEveryRecordOfIt) {
  World w = eightUnits(false);
  OriginalDeadRecord dead;
  dead.ID = 15;
  w.currentTerminalActors = {{.ID = 15}, {.ID = 20}, {.ID = 15, .Stage = 2}};
  w.originalDead = {dead};
  w.passiveBodies = {{.ID = 20}, {.ID = 15}, {.ID = 15}};
  NativeActorBasis basis;
  basis.BodyPresent = true;
  w.removedNativeBases = {{.ID = 15, .Basis = basis}, {.ID = 21, .Basis = basis}};

  takePooledDead(w, 15);
  EXPECT_EQ(w.currentTerminalActors, (std::vector<CurrentTerminalActor>{{.ID = 20}}));
  EXPECT_TRUE(w.originalDead.empty());
  EXPECT_EQ(w.passiveBodies, (std::vector<PassiveBody>{{.ID = 20}}));
  EXPECT_EQ(w.removedNativeBases,
            (std::vector<NativeActorBasisRecord>{{.ID = 21, .Basis = basis}}));
}

TEST(CorpseStates, EveryUnitInUnitOrder) {
  World w = eightUnits(true);
  w.entities.resize(3);
  w.entities[1].Owner = 4;
  fell(w.entities[1]);
  const std::vector<CorpseState> got = AppendCorpseStates(w, {{.ID = 99, .Owner = 2, .Stage = 3}});
  const std::vector<CorpseState> want = {{99, 2, 3}, {1, 1, 0}, {2, 4, 2}, {3, 1, 0}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace vellmark::sim
