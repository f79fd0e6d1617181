#include "sim/savedobjectsbinary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/savedobjectlayout.h"
#include "sim/world.h"
#include "testkit/savedobjects_builder.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using namespace testkit;
using ByteList = std::vector<std::uint8_t>;

// What stands before the suffix: at least a core form's header.
const ByteList kCore(34, 0xC0);

ByteList withCore(const ByteList& suffix) {
  ByteList b = kCore;
  b.insert(b.end(), suffix.begin(), suffix.end());
  return b;
}

ByteList suffixOf(const World& w) {
  ByteList b;
  appendSavedObjects(w, b);
  return b;
}

std::uint32_t le32(const ByteList& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

void setFooter(ByteList& b, std::uint32_t n) {
  for (std::size_t i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

// Unit 7 of the sample registry carries the stones and the blade and wears the ring; a second
// unit carries an unregistered stack; the sack holds the two potions; unit 9 reads a scroll
// held outside under handle 20.
World registryWorld() {
  World w = simWorld({simUnit(7, 2, 2), simUnit(8, 4, 4), simUnit(9, 6, 6)});
  SavedObjects r = savedRegistry();
  w.carried[0] = {r.item(kPackStones)->Value, r.item(kPackBlade)->Value};
  w.carried[1] = {savedStack(0, 0x0201, 3)};
  w.equipment[0][2] = r.item(kWornRing)->Value.Item;
  ItemInstance potion = r.item(kSackPotions)->Value.Item;
  w.sacks = {Sack{.X = 1, .Y = 1}, Sack{.X = 3, .Y = 3, .Gold = 30}};
  w.sacks[1].Items = {potion.Code, potion.Code};
  w.sacks[1].ItemInstances = {potion, potion};
  w.sacks[1].ObjectID = kGroundSack;
  SavedItemObject scroll = savedItemOf(savedStack(9, 0x0401, 1));
  r.Items.push_back(scroll);
  r.ItemRoots.push_back({.ID = 9, .Owner = externalHandle(20)});
  r.NextID = 21;
  w.scrollCasts = {{.Caster = 9, .Item = scroll.Value.Item, .Reservation = 20}};
  w.savedObjects = r;
  return w;
}

// The world as the decoder rebuilds it before the suffix is applied: no identities, no
// registry, no reservations.
World rebuilt(const World& w) {
  World out = w;
  eachSavedObjectHandle(out, [](std::uint32_t, std::uint16_t, SavedObjectID& id) { id = 0; });
  for (Sack& s : out.sacks) s.ObjectID = 0;
  for (ScrollCast& c : out.scrollCasts) c.Reservation = 0;
  out.savedObjects.reset();
  return out;
}

TEST(SavedObjectsBinary, AWorldRoundTripsThroughItsSuffix) {
  const World w = registryWorld();
  ASSERT_FALSE(w.savedObjects->Validate()) << w.savedObjects->Validate()->message();
  const ByteList suffix = suffixOf(w);
  auto size = savedObjectsBinarySize(w);
  ASSERT_TRUE(size) << size.error().message();
  ASSERT_EQ(suffix.size(), *size + 4);
  EXPECT_EQ(le32(suffix, suffix.size() - 4), *size);
  // Six places (both potions) and one sack carry identities.
  EXPECT_EQ(le32(suffix, 5), 6u);
  EXPECT_EQ(le32(suffix, 9), 1u);

  const ByteList form = withCore(suffix);
  auto split = splitSavedObjects(form);
  ASSERT_TRUE(split) << split.error().message();
  EXPECT_EQ(ByteList(split->rest.begin(), split->rest.end()), kCore);
  ASSERT_TRUE(split->section);
  World back = rebuilt(w);
  ASSERT_TRUE(applySavedObjects(back, split->section));
  EXPECT_EQ(back.carried, w.carried);
  EXPECT_EQ(back.equipment, w.equipment);
  EXPECT_EQ(back.sacks, w.sacks);
  EXPECT_EQ(back.scrollCasts, w.scrollCasts);
  EXPECT_EQ(back.savedObjects, w.savedObjects);
  EXPECT_EQ(suffixOf(back), suffix);
}

TEST(SavedObjectsBinary, EmptyAndBareSuffixes) {
  World w = simWorld({simUnit(1, 1, 1)});
  EXPECT_EQ(suffixOf(w), (ByteList{0, 0, 0, 0}));
  auto size = savedObjectsBinarySize(w);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 0u);
  auto split = splitSavedObjects(withCore({0, 0, 0, 0}));
  ASSERT_TRUE(split);
  EXPECT_EQ(split->rest.size(), kCore.size());
  EXPECT_FALSE(split->section);
  const World before = w;
  ASSERT_TRUE(applySavedObjects(w, std::nullopt));
  EXPECT_EQ(w.carried, before.carried);
  EXPECT_FALSE(w.savedObjects);

  w.savedObjects = SavedObjects{};
  ByteList want = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  want.resize(want.size() + 36, 0);
  for (std::uint8_t b : {0x3D, 0, 0, 0}) want.push_back(b);
  EXPECT_EQ(suffixOf(w), want);
  split = splitSavedObjects(withCore(want));
  ASSERT_TRUE(split) << split.error().message();
  ASSERT_TRUE(split->section);
  EXPECT_EQ(split->section->registry, SavedObjects{});
}

TEST(SavedObjectsBinary, HandlePositionsCountEveryPlace) {
  World w = simWorld({simUnit(1, 1, 1), simUnit(2, 2, 2)});
  w.sacks = {Sack{.X = 3, .Y = 3}};
  w.sacks[0].ItemInstances = {ItemInstance{.Code = 5}, ItemInstance{.Code = 5}};
  w.carried[0] = {savedStack(0, 6, 1), savedStack(0, 7, 1), savedStack(0, 8, 1)};
  w.carried[1] = {savedStack(0, 9, 1)};
  w.equipment[1][4] = ItemInstance{.ObjectID = 3, .Code = 0x0105};
  w.savedObjects = SavedObjects{};
  const ByteList suffix = suffixOf(w);
  ASSERT_EQ(le32(suffix, 5), 1u);
  // Two sack items, four carried stacks, the first unit's twelve slots, then slot 4.
  EXPECT_EQ(le32(suffix, 13), 2u + 4 + 12 + 4);
  EXPECT_EQ(suffix[17], 3);
}

TEST(SavedObjectsBinary, SizeCheckRefusals) {
  struct Case {
    const char* name;
    std::function<void(World&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"an identity on an empty place",
       [](World& w) { w.equipment[0][1] = ItemInstance{.ObjectID = 4}; },
       "sim: invalid saved object handle population: sim: empty item has saved object handle"},
      {"identities without a registry", [](World& w) { w.savedObjects.reset(); },
       "sim: saved object handles lack registry"},
      {"a suffix above 64 MiB",
       [](World& w) {
         w.savedObjects->Containers[0].Items.resize(0x800000 + 1);
       },
       "sim: saved object suffix exceeds byte bound"},
  };
  for (const Case& c : cases) {
    World w = registryWorld();
    c.change(w);
    auto size = savedObjectsBinarySize(w);
    ASSERT_FALSE(size) << c.name;
    EXPECT_EQ(size.error().message(), c.want) << c.name;
  }
}

// Byte offsets into the suffix of `registryWorld`.
struct Offsets {
  std::size_t registry;  // Version
  std::size_t first_item;
};
Offsets offsetsOf(const ByteList& suffix) {
  const std::size_t rows = le32(suffix, 5) + le32(suffix, 9);
  const std::size_t registry = 13 + 12 * rows;
  return {registry, registry + 12 + 36};
}

TEST(SavedObjectsBinary, SplitRefusesDamagedSuffixes) {
  const World w = registryWorld();
  const ByteList good = suffixOf(w);
  const Offsets at = offsetsOf(good);
  struct Case {
    const char* name;
    std::function<ByteList()> form;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"fewer than 38 bytes", [] { return ByteList(37, 0); }, "sim: truncated saved object footer"},
      {"a footer of 48",
       [&] {
         ByteList b = withCore(good);
         setFooter(b, 48);
         return b;
       },
       "sim: invalid saved object suffix span"},
      {"a footer that leaves 33 bytes of core",
       [&] {
         ByteList b = withCore(good);
         b.erase(b.begin());
         return b;
       },
       "sim: invalid saved object suffix span"},
      {"schema 3",
       [&] {
         ByteList b = good;
         b[0] = 3;
         return withCore(b);
       },
       "sim: invalid saved object schema/presence"},
      {"presence 0",
       [&] {
         ByteList b = good;
         b[4] = 0;
         return withCore(b);
       },
       "sim: invalid saved object schema/presence"},
      {"row counts beyond the payload",
       [&] {
         ByteList b = good;
         b[8] = 0x10;
         return withCore(b);
       },
       "sim: saved object handle counts exceed payload"},
      {"rows with equal indices",
       [&] {
         ByteList b = good;
         std::copy_n(b.begin() + 13, 4, b.begin() + 25);
         return withCore(b);
       },
       "sim: noncanonical saved object handle rows"},
      {"a row with identity 0",
       [&] {
         ByteList b = good;
         std::fill_n(b.begin() + 17, 8, 0);
         return withCore(b);
       },
       "sim: noncanonical saved object handle rows"},
      {"version 1 in schema 2",
       [&] {
         ByteList b = good;
         b[at.registry] = 1;
         return withCore(b);
       },
       "sim: saved object registry header/counts exceed payload"},
      {"NextID 0",
       [&] {
         ByteList b = good;
         std::fill_n(b.begin() + at.registry + 4, 8, 0);
         return withCore(b);
       },
       "sim: saved object registry header/counts exceed payload"},
      {"more items than the bytes hold",
       [&] {
         ByteList b = good;
         b[at.registry + 12] = 200;
         return withCore(b);
       },
       "sim: saved object registry header/counts exceed payload"},
      {"an item's flag of 2, reported by the item's list reader over it",
       [&] {
         ByteList b = good;
         b[at.first_item + 17] = 2;
         return withCore(b);
       },
       "sim: saved object edge count exceeds payload"},
      {"a spell's present flag of 2",
       [&] {
         // Five items (one with an effect and its identity) and one effect before the spells.
         ByteList b = good;
         b[at.first_item + 5 * 189 + 6 + 8 + 76 + 17] = 2;
         return withCore(b);
       },
       "sim: noncanonical saved object boolean"},
      {"a byte left over",
       [&] {
         ByteList b = good;
         b.insert(b.end() - 4, 0);
         setFooter(b, static_cast<std::uint32_t>(b.size() - 4));
         return withCore(b);
       },
       "sim: extra saved object payload bytes"},
      {"a registry that does not validate",
       [&] {
         ByteList b = good;
         b[at.first_item + 17] = 1;  // the stones retired while in the pack
         return withCore(b);
       },
       "sim: conflicting saved container item 1"},
  };
  for (const Case& c : cases) {
    auto split = splitSavedObjects(c.form());
    ASSERT_FALSE(split) << c.name;
    EXPECT_EQ(split.error().message(), c.want) << c.name;
  }
}

// A suffix of one registry built field by field: `items` records of the pack's stones, with
// their effect list and coverage text as given.
ByteList oneItemSuffix(std::uint32_t effect_ids, std::uint32_t declared_ids, std::size_t text) {
  ByteList b;
  auto put = [&](const auto& v) { appendSavedObjectFixed(b, v); };
  put(std::uint32_t{2});
  put(true);
  put(std::uint64_t{0});
  put(std::uint32_t{2});
  put(SavedObjectID{10});
  for (std::uint32_t n : {1, 0, 0, 0, 0, 0, 0, 0, 0}) put(n);
  put(SavedObjectID{1});
  put(SavedObjectOrigin{.Kind = SavedOriginOriginal});
  put(false);
  put(std::uint32_t{1});
  appendSavedObjectStack(b, savedStack(1, 0x0201, 1));
  put(SavedObjectToken{.T1C = 10});
  for (int i = 0; i < 3; ++i) put(std::uint8_t{0});
  put(std::uint16_t{0});
  put(declared_ids);
  for (std::uint32_t i = 0; i < effect_ids; ++i) put(SavedObjectID{2});
  put(SavedObjectID{0});
  put(SavedObjectUnknown{0});
  put(static_cast<std::uint16_t>(text));
  b.resize(b.size() + text, 'x');
  put(static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST(SavedObjectsBinary, StackReaderChecksTheEquipmentFlags) {
  ItemStack blade = savedRegistry().item(kPackBlade)->Value;
  ByteList b;
  appendSavedObjectStack(b, blade);
  SavedObjectReader good(b);
  EXPECT_EQ(good.stack(), blade);
  EXPECT_FALSE(good.failure());
  // The equipment follows 26 bytes of identity, count, head and weight.
  for (std::size_t flag : {49, 70, 76}) {
    ByteList bad = b;
    bad[26 + flag] = 2;
    SavedObjectReader r(bad);
    EXPECT_EQ(r.stack(), ItemStack{}) << flag;
    ASSERT_TRUE(r.failure()) << flag;
    EXPECT_EQ(r.failure()->message(), "sim: noncanonical saved object equipment boolean");
  }
  ByteList many = b;
  many[8 + 4 + 7] = 0x01;
  many[8 + 4 + 7 + 2] = 0x10;  // 0x100001 effects
  SavedObjectReader r(many);
  r.stack();
  ASSERT_TRUE(r.failure());
  EXPECT_EQ(r.failure()->message(), "sim: saved object item head/effect count is invalid");
}

TEST(SavedObjectsBinary, ListAndTextBounds) {
  // An item in flight never passes the final check; its reading does.
  auto split = splitSavedObjects(withCore(oneItemSuffix(0, 0, 512)));
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().message(), "sim: unfinished saved Item transaction");
  split = splitSavedObjects(withCore(oneItemSuffix(0, 0, 513)));
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().message(), "sim: saved object coverage exceeds text bound");
  // Four effect identities declared, one present: the list's own message, not the truncation.
  split = splitSavedObjects(withCore(oneItemSuffix(1, 4, 0)));
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().message(), "sim: saved object edge count exceeds payload");
}

TEST(SavedObjectsBinary, ScrollReservations) {
  const World w = registryWorld();
  ByteList good = suffixOf(w);
  World two = registryWorld();
  two.scrollCasts.push_back(two.scrollCasts[0]);
  // The same caster twice is refused when split.
  two.scrollCasts[1].Caster = 9;
  auto split = splitSavedObjects(withCore(suffixOf(two)));
  ASSERT_FALSE(split);
  EXPECT_EQ(split.error().message(), "sim: invalid scroll reservation mapping");

  struct Case {
    const char* name;
    std::function<void(World&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"another caster reads the scroll", [](World& b) { b.scrollCasts[0].Caster = 8; },
       "sim: scroll reservation lacks exact caster"},
      {"a place the form does not hold", [](World& b) { b.scrollCasts.clear(); },
       "sim: saved object item handle is outside live population: <nil>"},
      {"an empty place", [](World& b) { b.equipment[0][2] = {}; },
       "sim: saved object item handle is outside live population: sim: saved object handle "
       "names empty item"},
      {"a sack the form does not hold", [](World& b) { b.sacks.erase(b.sacks.begin()); },
       "sim: saved object Sack handle is outside live population"},
  };
  split = splitSavedObjects(withCore(good));
  ASSERT_TRUE(split) << split.error().message();
  for (const Case& c : cases) {
    World back = rebuilt(w);
    c.change(back);
    auto st = applySavedObjects(back, split->section);
    ASSERT_FALSE(st) << c.name;
    EXPECT_EQ(st.error().message(), c.want) << c.name;
  }
  // A reservation whose scroll has no handle row: the scroll's row (the sixth) taken out.
  ByteList unrowed = good;
  unrowed.erase(unrowed.begin() + 13 + 5 * 12, unrowed.begin() + 13 + 6 * 12);
  unrowed[5] = 5;
  setFooter(unrowed, le32(unrowed, unrowed.size() - 4) - 12);
  split = splitSavedObjects(withCore(unrowed));
  ASSERT_TRUE(split) << split.error().message();
  World unread = rebuilt(w);
  auto extra = applySavedObjects(unread, split->section);
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().message(), "sim: extra scroll reservation mapping");
  // A reservation whose handle holds no scroll.
  World moved = registryWorld();
  moved.scrollCasts[0].Reservation = 21;
  split = splitSavedObjects(withCore(suffixOf(moved)));
  ASSERT_TRUE(split) << split.error().message();
  World back = rebuilt(moved);
  auto st = applySavedObjects(back, split->section);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "sim: invalid scroll reservation root");
}

// The registry of `registryWorld` in the legacy schema: owners in place of the lifecycle
// fields, six counts, no roots, reservations or books.
ByteList legacySuffix(const World& w) {
  const SavedObjects& r = *w.savedObjects;
  ByteList b;
  auto put = [&](const auto& v) { appendSavedObjectFixed(b, v); };
  auto coverage = [&](const SavedObjectCoverage& c) {
    put(c.Unknown);
    put(static_cast<std::uint16_t>(c.Unsupported.size()));
    b.insert(b.end(), c.Unsupported.begin(), c.Unsupported.end());
  };
  auto ids = [&](const std::vector<SavedObjectID>& list) {
    put(static_cast<std::uint32_t>(list.size()));
    for (SavedObjectID id : list) put(id);
  };
  const ByteList current = suffixOf(w);
  put(std::uint32_t{1});
  // The header's presence and handle rows as the current form writes them.
  b.insert(b.end(), current.begin() + 4, current.begin() + offsetsOf(current).registry);
  put(std::uint32_t{1});
  put(r.NextID);
  for (std::size_t n : {r.Items.size(), r.Effects.size(), r.Spells.size(), r.Sacks.size(),
                        r.SackRoots.size(), r.Containers.size()}) {
    put(static_cast<std::uint32_t>(n));
  }
  for (const SavedItemObject& it : r.Items) {
    put(it.ID);
    put(it.Origin);
    const std::vector<SavedItemLocation> at = r.Locations(it.ID);
    put(at.at(0).Owner);
    appendSavedObjectStack(b, it.Value);
    put(it.Token);
    put(it.F45);
    put(it.F46);
    put(it.F47);
    put(it.F48);
    ids(it.Effects);
    put(it.Spell);
    coverage(it.Coverage);
  }
  for (const SavedEffectObject& fx : r.Effects) {
    put(fx.ID), put(fx.Origin), put(fx.Token), put(fx.Value), put(fx.E0C);
    put(fx.ExternalReferences), put(fx.Retired), coverage(fx.Coverage);
  }
  for (const SavedSpellObject& s : r.Spells) {
    put(s.ID), put(s.Origin), put(s.Value), put(s.This), put(s.ExternalReferences);
    put(s.Retired), coverage(s.Coverage);
  }
  for (const SavedSackObject& s : r.Sacks) {
    put(s.ID), put(s.Origin), put(s.Token), put(s.Gold), put(s.Retired), coverage(s.Coverage);
  }
  for (SavedObjectID id : r.SackRoots) put(id);
  for (const SavedObjectContainer& c : r.Containers) {
    put(c.Owner), put(c.Present), put(c.InsertIndex), put(c.Accumulator);
    ids(c.Items);
    coverage(c.Coverage);
  }
  put(static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST(SavedObjectsBinary, LegacySchemaIsConvertedOnRead) {
  World w = registryWorld();
  w.savedObjects->BookRoots.clear();
  w.savedObjects->Spells.pop_back();
  auto split = splitSavedObjects(withCore(legacySuffix(w)));
  ASSERT_TRUE(split) << split.error().message();
  ASSERT_TRUE(split->section);
  EXPECT_TRUE(split->section->legacy);
  EXPECT_EQ(split->section->registry, *w.savedObjects);
  World back = rebuilt(w);
  ASSERT_TRUE(applySavedObjects(back, split->section));
  EXPECT_EQ(back.scrollCasts[0].Reservation, 20u);
  EXPECT_EQ(back.savedObjects, w.savedObjects);
}

}  // namespace
}  // namespace vellmark::sim
