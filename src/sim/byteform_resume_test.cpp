#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/resumestate.h"
#include "sim/world.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

const Bytes kFront(38, 0xCD);

SavedEffect plainEffect() {
  return {.Class = kPlainEffectClass, .E3C = 6, .E3D = 2, .E40 = 0x00050003, .E0C = 4};
}

// A transport `depth` levels deep: transports down to a point effect.
SavedSpellEffect chain(int depth) {
  if (depth == 1) return {.Class = kPointEffectClass, .PE48 = plainEffect(), .PE44 = 7};
  return {.Class = kSpellTransportClass,
          .ST44 = std::make_shared<SavedSpellEffect>(chain(depth - 1)),
          .ST4C = 3};
}

World carried() {
  World w;
  w.rawSessionHead[0] = 1;
  w.rawSessionMid[399] = 2;
  SavedCellRecord c{
      .Cell = 0x0304, .LayerCount = 1, .Residue0 = 5, .Residue1 = {6, 7}, .Sack = 0x99};
  c.Ground = {.Key = 0x11, .Entity = 4, .Bound = true};
  c.SpellEffects[2] = 0xABCD;
  w.savedCellRecords = {c, SavedCellRecord{.Cell = 0x0305}};
  SavedEffect dd{.Class = kDirectDamageClass, .E0C = 3};
  dd.DirectDamage[19] = 10;
  dd.DirectDamage[20] = 5;
  const auto area = std::make_shared<SavedSpellEffect>(
      SavedSpellEffect{.Class = kAreaEffectClass, .AE48 = {1, 2, 0x40, 3}, .AE4C = 9, .AE44 = dd});
  SavedSpellEffect transport = chain(3);
  transport.ST48 = area;
  w.savedSpellEffects = {transport, *area, SavedSpellEffect{.Class = kSpellEffectClass, .SE40 = 1}};
  w.savedProjectiles.FreeIndex = 3;
  w.savedProjectiles.IDs = {2, 1, 2};
  w.savedProjectiles.Items = {{.ID = 2, .X = -5, .ActionSpell = 8}, {.ID = 1, .Picture = 13}};
  w.savedDiaries = {
      {.Owner = {.Player = true}, .Length = 4, .Entries = {{1, 2, 3}, {3, 4, 5}}},
      {.Owner = {.PlayerID = 6}, .Length = 2},
      {.Owner = {.Actor = 9}, .Length = 1, .Entries = {{0, 1, 1024}}},
  };
  return w;
}

TEST(CarriedResumeState, EmptyStateIsTheFooterAlone) {
  const World w;
  const Bytes form = appendCarriedResumeState(w, kFront);
  EXPECT_EQ(form.size(), kFront.size() + 4);
  EXPECT_EQ(Bytes(form.end() - 4, form.end()), Bytes(4, 0));
  auto back = splitCarriedResumeState(form);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->rest.size(), kFront.size());
  EXPECT_TRUE(back->section.cellRecords.empty());

  // One byte of the middle makes the smallest payload: 470 bytes.
  World mid;
  mid.rawSessionMid[5] = 1;
  const Bytes small = appendCarriedResumeState(mid, kFront);
  ASSERT_EQ(small.size(), kFront.size() + 470 + 4);
  EXPECT_EQ(Bytes(small.end() - 4, small.end()), (Bytes{0xD6, 1, 0, 0}));
  EXPECT_EQ(small[kFront.size() + 48 + 5], 1);
}

TEST(CarriedResumeState, WritesItsBytesAndReadsThemBack) {
  const World w = carried();
  ASSERT_FALSE(carriedResumeStateFault(w));
  const Bytes form = appendCarriedResumeState(w, kFront);
  const std::size_t p = kFront.size();
  // The first cell record after head, middle and count.
  const Bytes record(form.begin() + p + 452, form.begin() + p + 452 + 52);
  const Bytes want_record = {4,    3,    1, 5, 6, 7, 0x11, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0,
                             0,    0,    0, 0, 0, 0, 0x99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0xCD, 0xAB, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(record, want_record);
  // The third spell effect, a bare finished effect, is 19 bytes; just before the projectiles.
  const std::size_t projectiles =
      form.size() - 4 - (2 + 4 + 6 + 4 + 2 * 66 + 4 + 13 + 20 + 13 + 13 + 10);
  const Bytes bare(form.begin() + projectiles - 19, form.begin() + projectiles);
  EXPECT_EQ(bare, (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(form.begin() + projectiles, form.begin() + projectiles + 6),
            (Bytes{3, 0, 3, 0, 0, 0}));

  auto back = splitCarriedResumeState(form);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->rest.size(), kFront.size());
  World r;
  applyCarriedResumeState(r, std::move(back->section));
  EXPECT_EQ(r.rawSessionHead, w.rawSessionHead);
  EXPECT_EQ(r.rawSessionMid, w.rawSessionMid);
  EXPECT_EQ(r.savedCellRecords, w.savedCellRecords);
  EXPECT_EQ(r.savedSpellEffects, w.savedSpellEffects);
  EXPECT_EQ(r.savedProjectiles, w.savedProjectiles);
  EXPECT_EQ(r.savedDiaries, w.savedDiaries);
  EXPECT_EQ(appendCarriedResumeState(r, kFront), form);

  // A chain of sixteen nested effects is carried whole.
  World deep;
  deep.savedSpellEffects = {chain(16)};
  ASSERT_FALSE(carriedResumeStateFault(deep));
  auto deep_back = splitCarriedResumeState(appendCarriedResumeState(deep, kFront));
  ASSERT_TRUE(deep_back) << deep_back.error().message();
  EXPECT_EQ(deep_back->section.spellEffects, deep.savedSpellEffects);
}

TEST(CarriedResumeState, RefusesBadBlocksWhenRead) {
  struct Case {
    const char* want;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      {"sim: carried cell records are not strictly ascending",
       [](World& w) { w.savedCellRecords[1].Cell = 0x0304; }},
      {"sim: carried SpellEffect nesting past 16",
       [](World& w) { w.savedSpellEffects = {chain(17)}; }},
      {"sim: carried Effect carries nonzero direct-damage bytes",
       [](World& w) { w.savedSpellEffects[0].ST44->ST44->PE48->DirectDamage[0] = 1; }},
      {"sim: carried PointEffect carries AreaEffect or SpellTransport state",
       [](World& w) { w.savedSpellEffects[0].ST44->ST44->AE44 = plainEffect(); }},
      {"sim: carried bare SpellEffect carries typed subclass state",
       [](World& w) { w.savedSpellEffects[2].ST4C = 1; }},
      {"sim: carried projectiles have duplicate id 001f",
       [](World& w) {
         w.savedProjectiles.Items = {{.ID = 0x1F}, {.ID = 0x1F}};
       }},
      {"sim: carried diary entries are not strictly ascending by index",
       [](World& w) { std::swap(w.savedDiaries[0].Entries[0], w.savedDiaries[0].Entries[1]); }},
      {"sim: carried diary entry index 4 outside its own 4-element arrays",
       [](World& w) { w.savedDiaries[0].Entries[1].Index = 4; }},
  };
  for (const Case& c : cases) {
    World w = carried();
    c.edit(w);
    EXPECT_EQ(messageOf(splitCarriedResumeState(appendCarriedResumeState(w, kFront))), c.want)
        << c.want;
  }
}

TEST(CarriedResumeState, RefusesBadBytes) {
  const Bytes good = appendCarriedResumeState(carried(), kFront);
  const std::size_t p = kFront.size();
  // The diaries are last: kind, value, length, count, then entries.
  const std::size_t diaries = good.size() - 4 - (4 + 13 + 20 + 13 + 13 + 10);
  auto setFooter = [](Bytes& f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[f.size() - 4 + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  struct Case {
    const char* want;
    std::function<void(Bytes&)> edit;
  };
  const Case cases[] = {
      {"sim: truncated carried resume-state footer", [](Bytes& f) { f.assign(37, 0); }},
      {"sim: invalid carried resume-state span", [&](Bytes& f) { setFooter(f, 469); }},
      {"sim: invalid carried resume-state span",
       [&](Bytes& f) { setFooter(f, static_cast<std::uint32_t>(f.size() - 37)); }},
      {"sim: extra carried resume-state payload bytes",
       [&](Bytes& f) {
         f.insert(f.end() - 4, 0);
         setFooter(f, static_cast<std::uint32_t>(f.size() - 4 - p));
       }},
      {"sim: noncanonical saved object boolean", [&](Bytes& f) { f[p + 452 + 14] = 2; }},
      {"sim: carried cell record count exceeds payload", [&](Bytes& f) { f[p + 450] = 1; }},
      {"sim: invalid carried SpellEffect class tag 4", [&](Bytes& f) { f[p + 452 + 104 + 4] = 4; }},
      {"sim: carried diary owner kind 3 is not canonical", [&](Bytes& f) { f[diaries + 4] = 3; }},
      {"sim: carried Player diary carries a nonzero Actor id",
       [&](Bytes& f) { f[diaries + 4 + 1] = 7; }},
      {"sim: carried diary of another Player has no Player identity",
       [&](Bytes& f) { f[diaries + 4 + 13 + 20 + 1] = 0; }},
      {"sim: truncated saved object suffix",
       [&](Bytes& f) {
         // Two bytes of the diary count left.
         f.erase(f.end() - 4 - 71, f.end() - 4);
         setFooter(f, static_cast<std::uint32_t>(f.size() - 4 - p));
       }},
  };
  for (const Case& c : cases) {
    Bytes f = good;
    c.edit(f);
    EXPECT_EQ(messageOf(splitCarriedResumeState(f)), c.want) << c.want;
  }
}

TEST(CarriedResumeState, TheWriterChecksFirst) {
  struct Case {
    const char* want;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      {"sim: carried cell records are not strictly ascending",
       [](World& w) { std::swap(w.savedCellRecords[0], w.savedCellRecords[1]); }},
      {"sim: carried SpellEffect 1: sim: SpellEffect nesting past 16",
       [](World& w) { w.savedSpellEffects[1] = chain(17); }},
      {"sim: carried SpellEffect 0: sim: invalid SpellEffect class \"Point\"",
       [](World& w) { w.savedSpellEffects[0].Class = "Point"; }},
      {"sim: carried projectiles have duplicate id 0002",
       [](World& w) { w.savedProjectiles.Items[1].ID = 2; }},
      {"sim: carried diary 1 length -1 does not fit the wire form",
       [](World& w) { w.savedDiaries[1].Length = -1; }},
      {"sim: carried diary 0 entry 1 index 4 outside its own 4-element arrays",
       [](World& w) { w.savedDiaries[0].Entries[1].Index = 4; }},
      {"sim: carried diary 0 entries are not strictly ascending by index",
       [](World& w) { w.savedDiaries[0].Entries[1].Index = 1; }},
  };
  for (const Case& c : cases) {
    World w = carried();
    c.edit(w);
    const std::optional<Error> fault = carriedResumeStateFault(w);
    EXPECT_EQ(fault ? fault->message() : "", c.want);
  }
}

}  // namespace
}  // namespace vellmark::sim
