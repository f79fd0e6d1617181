#include "sim/savedstructures.h"

#include <gtest/gtest.h>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/cellplanes.h"
#include "sim/script.h"
#include "testkit/simworld.h"

#include "sim/helpers_test.h"
#include "sim/sections_test.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Two live structures and their game forms: a building at (3, 4) and a shop at (7, 8).
struct Fixture {
  std::vector<Structure> live = {
      {.ID = 10, .Col = 3, .Row = 4, .Width = 1, .Height = 1, .Attach = 1, .Kind = 1},
      {.ID = 20, .Col = 7, .Row = 8, .Width = 2, .Height = 1, .Attach = 3, .Kind = 34}};
  std::vector<SavedStructure> saved = {
      {.ID = 10, .Class = 1, .SourceKey = 100, .ArchiveIndex = 1, .Position = {3, 4}},
      {.ID = 20, .Class = 4, .SourceKey = 200, .ArchiveIndex = 2, .Position = {7, 8}, .Shop70 = 9}};
  std::vector<SavedStructureCell> cells = {
      {0x0403, 1, 2, 10, true}, {0x0500, 0, 0, 0, false}, {0x0807, 0, 0, 20, true}};
};

std::string faultOf(const Fixture& f) {
  auto err = validateSavedStructures(f.live, f.saved, f.cells);
  return err ? err->message() : std::string();
}

TEST(SavedStructures, Validation) {
  ASSERT_EQ(faultOf(Fixture{}), "");
  using Change = void (*)(Fixture&);
  struct Case {
    const char* name;
    Change change;
    const char* want;
  };
  const Case cases[] = {
      {"one record short", [](Fixture& f) { f.saved.pop_back(); },
       "saved structures: roster/source count mismatch"},
      {"another identity", [](Fixture& f) { f.saved[1].ID = 21; },
       "saved structures: invalid native ordering at 1"},
      {"class 0", [](Fixture& f) { f.saved[0].Class = 0; },
       "saved structures: invalid class/source identity at 0"},
      {"class 10", [](Fixture& f) { f.saved[0].Class = 10; },
       "saved structures: invalid class/source identity at 0"},
      {"source key 0", [](Fixture& f) { f.saved[1].SourceKey = 0; },
       "saved structures: invalid class/source identity at 1"},
      {"a source key twice", [](Fixture& f) { f.saved[1].SourceKey = 100; },
       "saved structures: invalid class/source identity at 1"},
      {"archive index 0 from a save", [](Fixture& f) { f.saved[0].ArchiveIndex = 0; },
       "saved structures: invalid class/source identity at 0"},
      {"an archive index twice", [](Fixture& f) { f.saved[1].ArchiveIndex = 1; },
       "saved structures: invalid class/source identity at 1"},
      {"a generated record with an archive index", [](Fixture& f) { f.saved[0].Class = 5; },
       "saved structures: invalid class/source identity at 0"},
      {"an authored index without a binding", [](Fixture& f) { f.saved[0].AuthoredIndex = 10; },
       "saved structures: ambiguous authored binding at 0"},
      {"a binding without an authored identity",
       [](Fixture& f) {
         f.saved[0].HasAuthored = true;
         f.saved[0].AuthoredIndex = 10;
       },
       "saved structures: ambiguous authored binding at 0"},
      {"a binding to another index",
       [](Fixture& f) {
         f.saved[0].HasAuthored = true;
         f.saved[0].AuthoredID = 5;
         f.saved[0].AuthoredIndex = 11;
       },
       "saved structures: ambiguous authored binding at 0"},
      {"buildings from the save sharing an authored identity",
       [](Fixture& f) {
         f.saved[0].AuthoredID = 5;
         f.saved[1].AuthoredID = 5;
       },
       "saved structures: ambiguous authored binding at 1"},
      {"a position off the structure", [](Fixture& f) { f.saved[1].Position[1] = 9; },
       "saved structures: position disagrees at 1"},
      {"a column of 256 never matches", [](Fixture& f) { f.live[1].Col = 256 + 7; },
       "saved structures: position disagrees at 1"},
      {"outpost state on a building", [](Fixture& f) { f.saved[0].OutpostWords[3] = 1; },
       "saved structures: Outpost state on another class"},
      {"outpost records on a shop", [](Fixture& f) { f.saved[1].OutpostRecords.push_back({}); },
       "saved structures: Outpost state on another class"},
      {"shop state on a building", [](Fixture& f) { f.saved[0].Shop70 = 1; },
       "saved structures: Shop state on another class"},
      {"tavern state on a shop", [](Fixture& f) { f.saved[1].Tavern9C = 1; },
       "saved structures: Tavern state on another class"},
      {"pointer state on a shop", [](Fixture& f) { f.saved[1].Pointer6C = 1; },
       "saved structures: Pointer state on another class"},
      {"cells out of order", [](Fixture& f) { f.cells[1].Cell = 0x0403; },
       "saved structures: cell order is not canonical"},
      {"a cell bound to no live structure", [](Fixture& f) { f.cells[2].ID = 30; },
       "saved structures: invalid cell 0807 binding"},
      {"an unbound cell naming a structure", [](Fixture& f) { f.cells[1].ID = 10; },
       "saved structures: invalid cell 0500 binding"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.change(f);
    EXPECT_EQ(faultOf(f), c.want) << c.name;
  }
  // Generated structures may share an authored identity; a generated shop keeps its shop state.
  Fixture generated;
  for (SavedStructure& s : generated.saved) {
    s.Class += 4;
    s.ArchiveIndex = 0;
    s.AuthoredID = 5;
  }
  EXPECT_EQ(faultOf(generated), "");
}

World structuredWorld(const Fixture& f) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  w.structures = f.live;
  rebuildStructureSlots(w);
  return w;
}

TEST(SavedStructures, SectionRoundTrip) {
  World none = structuredWorld(Fixture{});
  const Bytes head(40, 0xAB);
  const Bytes absent = appendSavedStructureSection(none, head);
  ASSERT_EQ(absent.size(), 44u);
  EXPECT_EQ(bytesio::le32(absent.data() + 40), 0u);
  auto split = splitSavedStructureSection(absent);
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->set.present);
  EXPECT_EQ(Bytes(split->rest.begin(), split->rest.end()), head);

  World empty = none;
  empty.hasSavedStructures = true;
  empty.structures.clear();
  const Bytes bare = appendSavedStructureSection(empty, head);
  EXPECT_EQ(Bytes(bare.begin() + 40, bare.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0}));
  split = splitSavedStructureSection(bare);
  ASSERT_TRUE(split);
  EXPECT_TRUE(split->set.present);
  EXPECT_TRUE(split->set.saved.empty());

  Fixture f;
  f.saved[0].Token0C = 0x1234;  // the section keeps its low byte
  f.saved[0].Base52[21] = 7;
  f.saved[0].Blocking = 0x80000001u;
  SavedStructure outpost{
      .ID = 30, .Class = 6, .SourceKey = 300, .Position = {1, 1}, .OutpostWords = {1, 2, 3, 4}};
  outpost.OutpostRecords = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 9, 9, 9, 9, 9, 9, 9}};
  SavedStructure pointer{.ID = 40,
                         .Class = 9,
                         .SourceKey = 400,
                         .ArchiveIndex = 3,
                         .Position = {2, 2},
                         .Pointer6C = 0xDEADBEEF};
  World full = none;
  full.hasSavedStructures = true;
  full.savedStructures = {f.saved[0], f.saved[1], outpost, pointer};
  full.savedStructureCells = f.cells;
  const Bytes form = appendSavedStructureSection(full, head);
  split = splitSavedStructureSection(form);
  ASSERT_TRUE(split) << split.error().message();
  std::vector<SavedStructure> want = full.savedStructures;
  want[0].Token0C = 0x34;
  EXPECT_EQ(split->set.saved, want);
  EXPECT_EQ(split->set.cells, full.savedStructureCells);
  EXPECT_EQ(Bytes(split->rest.begin(), split->rest.end()), head);
}

TEST(SavedStructures, SectionRefusals) {
  const Bytes head(40, 0);
  // A body made by hand after a 40-byte head, closed with its length.
  auto closed = [&](Bytes body) {
    Bytes form = head;
    form.insert(form.end(), body.begin(), body.end());
    for (int k = 0; k < 4; ++k) form.push_back(static_cast<std::uint8_t>(body.size() >> (8 * k)));
    return form;
  };
  auto u32 = [](std::uint32_t v) {
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  };
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // A pointer-class record (107 bytes before its pointer word).
  Bytes pointer(103, 0);
  pointer[4] = 9;
  const Bytes one = cat({u32(1), pointer, u32(0), u32(0xDEADBEEF)});
  Bytes long_form = closed(Bytes(4, 0));
  long_form[long_form.size() - 4] = 0xFF;
  struct Case {
    const char* name;
    Bytes form;
    const char* want;
  };
  const Case cases[] = {
      {"under 38 bytes", Bytes(37, 0), "saved structures: truncated footer"},
      {"a length past the head", long_form, "saved structures: payload span overruns form"},
      {"more records than bytes", closed(cat({u32(2), Bytes(200, 0)})),
       "saved structures: source count overruns payload"},
      {"more outpost records than bytes", closed(cat({u32(1), Bytes(103, 0), u32(1), Bytes(7, 0)})),
       "saved structures: Outpost count overruns payload"},
      {"more cells than bytes", closed(cat({u32(0), u32(2), Bytes(17, 0)})),
       "saved structures: cell count overruns payload"},
      // The count fits the 107 bytes left, but a pointer record needs four more.
      {"a body that ends early", closed(cat({u32(1), pointer, u32(0)})),
       "saved structures: truncated payload"},
      {"a presence byte of 2", closed(cat({u32(0), u32(1), Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2}})),
       "saved structures: noncanonical presence byte"},
      {"bytes after the cells", closed(cat({one, u32(0), Bytes{0}})),
       "saved structures: trailing payload bytes"},
  };
  for (const Case& c : cases) {
    auto got = splitSavedStructureSection(c.form);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().message(), c.want) << c.name;
  }
  // The record itself reads back.
  auto fine = splitSavedStructureSection(closed(cat({one, u32(0)})));
  ASSERT_TRUE(fine) << fine.error().message();
  ASSERT_EQ(fine->set.saved.size(), 1u);
  EXPECT_EQ(fine->set.saved[0].Pointer6C, 0xDEADBEEFu);
}

TEST(SavedStructures, ImportReplacesTheStructuresAndBlockPlane) {
  Fixture f;
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  std::vector<std::uint8_t> block(w.grid.size(), 3);
  // Given out of order, with two entries for one cell: the later wins.
  std::vector<Structure> live = {f.live[1], f.live[0]};
  std::vector<SavedStructureCell> cells = {
      f.cells[2], {0x0403, 0, 0, 20, true}, f.cells[0], f.cells[1]};
  ASSERT_TRUE(ImportOriginalStructures(w, live, f.saved, cells, block));
  EXPECT_EQ(w.structures, f.live);
  EXPECT_EQ(w.savedStructureCells, f.cells);
  EXPECT_TRUE(w.hasSavedStructures);
  EXPECT_EQ(w.grid, block);
  EXPECT_EQ(structureSlotOf(w, 0x0403), 0);
  EXPECT_EQ(structureSlotOf(w, 0x0807), 1);
  EXPECT_EQ(structureSlotOf(w, 0x0500), -1);
  EXPECT_TRUE(SavedStructures(w).present);

  struct Case {
    const char* name;
    std::uint64_t tick;
    std::vector<std::uint8_t> block;
    const char* want;
  };
  const std::size_t cells_n = w.grid.size();
  std::vector<std::uint8_t> reserved(cells_n, 0);
  reserved[5] = 0x10;
  const Case cases[] = {
      {"an advanced world", 1, std::vector<std::uint8_t>(cells_n, 0),
       "saved structures: requires an unadvanced world"},
      {"a short block plane", 0, std::vector<std::uint8_t>(cells_n - 1, 0),
       "saved structures: block plane extent mismatch"},
      {"reserved block bits", 0, reserved, "saved structures: reserved block bits"},
  };
  for (const Case& c : cases) {
    World v = testkit::simWorld({testkit::simUnit(1, 1, 1)});
    v.tick = c.tick;
    const std::vector<std::uint8_t> grid = v.grid;
    EXPECT_EQ(messageOf(ImportOriginalStructures(v, f.live, f.saved, f.cells, c.block)), c.want)
        << c.name;
    EXPECT_FALSE(v.hasSavedStructures) << c.name;
    EXPECT_EQ(v.grid, grid) << c.name;
  }
  World bad = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  Fixture wrong;
  wrong.saved[1].Tavern9C = 4;
  EXPECT_EQ(messageOf(ImportOriginalStructures(bad, wrong.live, wrong.saved, wrong.cells,
                                               std::vector<std::uint8_t>(bad.grid.size(), 0))),
            "saved structures: Tavern state on another class");
  EXPECT_TRUE(bad.structures.empty());
}

TEST(SavedStructures, ConstructionForAFreshWorld) {
  Fixture f;
  for (SavedStructure& s : f.saved) {
    s.Class += 4;
    s.ArchiveIndex = 0;
  }
  // The cells the footprints claim: (3, 4) for structure 10, (7, 8) and (8, 8) for 20.
  const std::vector<SavedStructureCell> cells = {
      {0x0403, 0, 0, 10, true}, {0x0807, 0, 0, 20, true}, {0x0808, 0, 0, 20, true}};
  World w = structuredWorld(f);
  ASSERT_EQ(w.structureSlots.size(), 3u);
  ASSERT_TRUE(ConstructSavedStructures(w, f.saved, cells));
  EXPECT_TRUE(w.hasSavedStructures);
  // Runtime identities lowest free first.
  EXPECT_EQ(w.savedStructures[0].RuntimeID, 1u);
  EXPECT_EQ(w.savedStructures[1].RuntimeID, 2u);
  EXPECT_EQ(structureSlotOf(w, 0x0808), 1);
  EXPECT_EQ(messageOf(ConstructSavedStructures(w, f.saved, cells)),
            "saved structures: constructor requires a fresh unbound world");

  using Change = void (*)(World&, std::vector<SavedStructure>&, std::vector<SavedStructureCell>&);
  struct Case {
    const char* name;
    Change change;
    const char* want;
  };
  const Case cases[] = {
      {"an advanced world", [](World& v, auto&, auto&) { v.tick = 3; },
       "saved structures: constructor requires a fresh unbound world"},
      {"a record from a save", [](World&, auto& s, auto&) { s[1].Class = 4; },
       "saved structures: constructor requires generated provenance"},
      {"a record that fails validation", [](World&, auto& s, auto&) { s[1].SourceKey = 0; },
       "saved structures: invalid class/source identity at 1"},
      {"a cell missing", [](World&, auto&, auto& c) { c.pop_back(); },
       "saved structures: constructor cell roster differs from current aliases"},
      {"a cell of another structure", [](World&, auto&, auto& c) { c[2].ID = 10; },
       "saved structures: constructor cell ownership differs from current aliases"},
  };
  for (const Case& c : cases) {
    World v = structuredWorld(f);
    std::vector<SavedStructure> saved = f.saved;
    std::vector<SavedStructureCell> given = cells;
    c.change(v, saved, given);
    EXPECT_EQ(messageOf(ConstructSavedStructures(v, saved, given)), c.want) << c.name;
    EXPECT_FALSE(v.hasSavedStructures) << c.name;
    EXPECT_TRUE(v.savedStructures.empty()) << c.name;
  }
}

// The fixture's structures in a world carrying the game's cell planes, with unit 1 standing
// at (7, 8), a cell of structure 20.
World planedWorld(const Fixture& f) {
  World w = testkit::simWorld({testkit::simUnit(1, 7, 8)});
  w.structures = f.live;
  rebuildStructureSlots(w);
  SavedCellPlanes base;
  base.Costs = {255, 1, 2, 3, 4, 9, 6, 7, 8, 10, 11};
  const Status planes = ConstructSavedCellPlanes(w, base, {}, false, {});
  EXPECT_TRUE(planes) << messageOf(planes);
  return w;
}

std::uint32_t buildingKey(const SavedActorCell& c) {
  return bytesio::le32(c.Payload.data() + 12);
}

TEST(SavedStructures, ConstructionGivesEveryStructureCellARecordOnTheGamesPlanes) {
  Fixture f;
  for (SavedStructure& s : f.saved) {
    s.Class += 4;
    s.ArchiveIndex = 0;
  }
  World w = planedWorld(f);
  ASSERT_EQ(w.cellRecords.size(), 1u);
  const std::array<std::uint8_t, 52> unit_payload = w.cellRecords[0].Payload;
  const std::vector<SavedStructureCell> cells = {
      {0x0403, 4, 0x10, 10, true}, {0x0807, 5, 0, 20, true}, {0x0808, 6, 0, 20, true}};
  ASSERT_TRUE(ConstructSavedStructures(w, f.saved, cells));
  ASSERT_EQ(w.cellRecords.size(), 3u);
  // New records start from the cell's baseline; the unit's record keeps its own.
  const std::uint16_t keys[] = {0x0403, 0x0807, 0x0808};
  const std::uint32_t sources[] = {100, 200, 200};
  const std::uint8_t baselines[] = {4, unit_payload[0], 6};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const SavedActorCell& c = w.cellRecords[i];
    EXPECT_EQ(c.Cell, keys[i]);
    EXPECT_EQ(buildingKey(c), sources[i]);
    EXPECT_EQ(c.Payload[0], baselines[i]);
    EXPECT_NE(w.savedCellPlanes->Static[keys[i]] & 0x20, 0);
    // The structure cells follow their records.
    EXPECT_EQ(w.savedStructureCells[i].BaselineCost, baselines[i]);
    EXPECT_EQ(w.savedStructureCells[i].ID, i == 0 ? 10u : 20u);
  }
  EXPECT_TRUE(w.cellRecords[1].Ground.Bound);
  EXPECT_EQ(savedCellPlaneStateFault(w), std::nullopt);
}

TEST(SavedStructures, ImportDropsBuildingKeysTheSaveNoLongerHolds) {
  Fixture f;
  World w = planedWorld(f);
  ASSERT_EQ(w.cellRecords.size(), 1u);
  w.cellRecords[0].Payload[12] = 200;  // structure 20's source key
  SavedActorCell stray{.Cell = 0x0202};
  stray.Payload[12] = 77;  // no structure has it
  w.cellRecords.insert(w.cellRecords.begin(), stray);
  w.savedCellPlanes->Static[0x0305] |= 0x01;
  std::vector<std::uint8_t> block(w.grid.size(), 0);
  ASSERT_TRUE(ImportOriginalStructures(w, f.live, f.saved, f.cells, block));
  EXPECT_EQ(buildingKey(w.cellRecords[0]), 0u);
  EXPECT_EQ(buildingKey(w.cellRecords[1]), 200u);
  // The grid mirrors the game's static plane again: (5, 3) is ground-blocked there.
  EXPECT_EQ(w.grid[3 * 16 + 5], 0x01);
  EXPECT_EQ(w.grid[3 * 16 + 6], 0x00);
}

TEST(SavedStructures, ByteFormRoundTrip) {
  Fixture f;
  f.saved[0].Token0C = 0x1234;  // its high byte travels in the token rows section
  f.saved[1].Token1C = 77;
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  ASSERT_TRUE(ImportOriginalStructures(w, f.live, f.saved, f.cells,
                                       std::vector<std::uint8_t>(w.grid.size(), 0)));
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  const SavedStructureSet got = SavedStructures(back);
  EXPECT_TRUE(got.present);
  EXPECT_EQ(got.saved, f.saved);
  EXPECT_EQ(got.cells, f.cells);
  EXPECT_EQ(structureSlotOf(back, 0x0807), 1);

  // A decoded section is checked against the decoded structures.
  World moved = w;
  moved.savedStructures[1].Position[0] = 6;
  auto bad = encodeInto(moved, {});
  ASSERT_TRUE(bad);
  World out;
  EXPECT_EQ(messageOf(UnmarshalBinary(out, *bad)), "saved structures: position disagrees at 1");

  // Without the mode the section is four zero bytes and reads back absent.
  World plain = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  World again;
  ASSERT_TRUE(UnmarshalBinary(again, *MarshalBinary(plain)));
  EXPECT_FALSE(SavedStructures(again).present);
}

// Game-form structures hand the live ones their blocking masks on decode; the blocking section
// then has to list every mask that differs from its attach mask, or it does not read back.
TEST(SavedStructures, BlockingComesFromTheGameFormRecords) {
  Fixture f;
  f.live[0].Blocking = 0;
  f.saved[0].Blocking = 0;
  f.live[1].Blocking = 1;
  f.saved[1].Blocking = 1;
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  ASSERT_TRUE(ImportOriginalStructures(w, f.live, f.saved, f.cells,
                                       std::vector<std::uint8_t>(w.grid.size(), 0)));
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, *form));
  EXPECT_EQ(back.structures[0].Blocking, 0u);
  EXPECT_EQ(back.structures[1].Blocking, 1u);

  simtest::Section s = simtest::splitSection(*form, 100);
  Bytes one;
  detail::appendU32(one, 1);
  detail::appendU32(one, 20);
  detail::appendU32(one, 1);
  s.payload = one;
  World r;
  EXPECT_EQ(messageOf(UnmarshalBinary(r, simtest::closeSection(s, 100))),
            "malformed structure blocking section");
  EXPECT_TRUE(r.structures.empty());
}

// A world of the game whose rules keep structure owners, with the fixture's structures; the
// shop has an owner.
World ownedWorld(std::uint32_t owner) {
  World w = testkit::simWorld({testkit::simUnit(1, 1, 1)}, testkit::dialectScript(1));
  w.structures = Fixture{}.live;
  w.structures[1].Owner = owner;
  rebuildStructureSlots(w);
  initializeKES2Script(w);
  fitScriptState(w);
  setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  return w;
}

TEST(StructureOwners, OnlyTheSecondGamesRulesKeepThem) {
  Fixture f;
  f.live[1].Owner = 7;
  World second = ownedWorld(0);
  ASSERT_TRUE(second.game.structureOwners);
  ASSERT_TRUE(ImportOriginalStructures(second, f.live, f.saved, f.cells,
                                       std::vector<std::uint8_t>(second.grid.size(), 0)));
  EXPECT_EQ(second.structures[1].Owner, 7u);
  World first = testkit::simWorld({testkit::simUnit(1, 1, 1)});
  ASSERT_FALSE(first.game.structureOwners);
  ASSERT_TRUE(ImportOriginalStructures(first, f.live, f.saved, f.cells,
                                       std::vector<std::uint8_t>(first.grid.size(), 0)));
  EXPECT_EQ(first.structures[1].Owner, 0u);
}

TEST(StructureOwners, ByteFormCarriesThemAndRefusesBadRecords) {
  const World w = ownedWorld(7);
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();
  EXPECT_EQ(form->front(), 143);  // the outermost section
  World back;
  auto st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.structures, w.structures);

  // Without owners the section is not written.
  auto plain = MarshalBinary(ownedWorld(0));
  ASSERT_TRUE(plain);
  EXPECT_NE(plain->front(), 143);

  // Hand-made payloads over the owner-less form.
  const Bytes inner = *plain;
  const auto record = [](std::uint32_t id, std::uint32_t owner) {
    Bytes b;
    detail::appendU32(b, id);
    detail::appendU32(b, owner);
    return b;
  };
  const auto cat = [](std::vector<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    Bytes payload;
    const char* want;
  };
  const char* refusal = "malformed structure-owner section";
  const Case cases[] = {
      {"two owners", cat({record(10, 3), record(20, 7)}), nullptr},
      {"empty", {}, refusal},
      {"a short record", Bytes{10, 0, 0, 0, 3, 0, 0}, refusal},
      {"identities not ascending", cat({record(20, 7), record(10, 3)}), refusal},
      {"one identity twice", cat({record(10, 7), record(10, 3)}), refusal},
      {"owner 0", record(10, 0), refusal},
      {"no such structure", record(15, 3), refusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes closed = simtest::closeSection({inner, c.payload}, 143);
    World got = ownedWorld(0);
    const World before = got;
    const Status s = UnmarshalBinary(got, closed);
    if (c.want == nullptr) {
      ASSERT_TRUE(s) << s.error().message();
      EXPECT_EQ(got.structures[0].Owner, 3u);
      EXPECT_EQ(got.structures[1].Owner, 7u);
    } else {
      EXPECT_EQ(messageOf(s), c.want);
      EXPECT_EQ(*MarshalBinary(got), *MarshalBinary(before));
    }
  }
}

TEST(StructureSlots, FootprintsClaimCellsFirstComeFirstServed) {
  World w = testkit::simWorld({});
  // Structure 1 covers (2..3, 2) by its attach mask; structure 2 starts at (3, 2), contested, and
  // so claims nothing further, not even (4, 2).
  w.structures = {{.ID = 1, .Col = 2, .Row = 2, .Width = 2, .Height = 1, .Attach = 3},
                  {.ID = 2, .Col = 3, .Row = 2, .Width = 2, .Height = 1, .Attach = 3},
                  {.ID = 3, .Col = 6, .Row = 6, .Width = 2, .Height = 2, .Attach = 0b1001}};
  rebuildStructureSlots(w);
  const std::vector<std::pair<std::uint32_t, std::int32_t>> want = {
      {0x0202, 0}, {0x0203, 0}, {0x0606, 2}, {0x0707, 2}};
  EXPECT_EQ(w.structureSlots, want);
}

}  // namespace
}  // namespace vellmark::sim
