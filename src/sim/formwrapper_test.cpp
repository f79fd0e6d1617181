// Section envelopes, the byte form's own sections, proven forms and the save-form gate.
#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "testkit/world_builder.h"

namespace vellmark::sim {
namespace {

// A core form of `size` bytes: version 95 and filler.
std::string formErrorOf(const Status& s) {
  return s ? "no error" : s.error().message();
}

Bytes wrapperCore(std::size_t size) {
  Bytes b(size, 0x11);
  b[0] = 95;
  return b;
}

Bytes wrapperClose(Bytes form, std::size_t payload, std::uint8_t version) {
  const std::uint8_t prior = form[0];
  const std::size_t inner = form.size();
  form.insert(form.end(), payload, 0x22);
  auto closed = endWrapper(std::move(form), prior, inner, version);
  EXPECT_TRUE(closed) << closed.error().message();
  return closed ? *closed : Bytes{};
}

TEST(FormWrapper, ClosesAndOpensEachKind) {
  // Sections 96 (kind 2), 121 (kind 1) and 147 (kind 0) around a 34-byte core.
  Bytes form = wrapperClose(wrapperCore(34), 6, 96);
  ASSERT_EQ(form.size(), 34u + 6 + 6);
  EXPECT_EQ(form[0], 96);
  EXPECT_EQ(Bytes(form.end() - 6, form.end()), (Bytes{6, 0, 'A', 'H', 'L', '1'}));
  form = wrapperClose(std::move(form), 100, 121);
  EXPECT_EQ(form[0], 121);
  EXPECT_EQ(Bytes(form.end() - 6, form.end()), (Bytes{50, 96, 'A', 'C', 'S', '1'}));
  form = wrapperClose(std::move(form), 8, 147);
  EXPECT_EQ(form[0], 147);
  EXPECT_EQ(Bytes(form.end() - 9, form.end()), (Bytes{8, 0, 0, 0, 121, 'C', 'R', 'D', '1'}));

  const Opened crd = readWrapper(form, 147);
  ASSERT_TRUE(crd.ok);
  EXPECT_EQ(crd.inner, 121);
  EXPECT_EQ(crd.payloadEnd - crd.payloadStart, 8u);
  const Bytes acs_form(form.begin(), form.begin() + static_cast<long>(crd.payloadStart));
  const Opened acs = readWrapper(acs_form, 121);
  ASSERT_TRUE(acs.ok);
  EXPECT_EQ(acs.inner, 96);
  EXPECT_EQ(acs.payloadEnd - acs.payloadStart, 100u);
  const Bytes ahl_form(acs_form.begin(), acs_form.begin() + static_cast<long>(acs.payloadStart));
  const Opened ahl = readWrapper(ahl_form, 96);
  ASSERT_TRUE(ahl.ok);
  EXPECT_EQ(ahl.inner, 95);
  EXPECT_EQ(ahl.payloadStart, 34u);
  // The tag TRN1 of two versions: the version chooses the row, not the tag.
  const Bytes turn = wrapperClose(wrapperCore(40), 4, 115);
  EXPECT_TRUE(readWrapper(turn, 115).ok);
  EXPECT_TRUE(readWrapper(turn, 105).ok);
  EXPECT_FALSE(readWrapper(turn, 116).ok);
}

TEST(FormWrapper, RefusesEnvelopesThatDoNotOpen) {
  // A 39-byte form never opens; kind 0 needs 43 bytes.
  Bytes short39(39, 0);
  std::memcpy(short39.data() + 35, "AHL1", 4);
  EXPECT_FALSE(readWrapper(short39, 96).ok);
  Bytes kind0(42, 0);
  std::memcpy(kind0.data() + 38, "CRD1", 4);
  EXPECT_FALSE(readWrapper(kind0, 147).ok);
  Bytes form = wrapperClose(wrapperCore(34), 0, 147);
  ASSERT_EQ(form.size(), 43u);
  EXPECT_TRUE(readWrapper(form, 147).ok);
  // A payload length that leaves fewer than 34 bytes before it.
  form = wrapperClose(wrapperCore(34), 4, 147);
  Bytes longer = form;
  longer[longer.size() - 9] = 5;
  EXPECT_FALSE(readWrapper(longer, 147).ok);
  // A tag that is not the version's.
  EXPECT_FALSE(readWrapper(form, 146).ok);
  EXPECT_FALSE(readWrapper(form, 95).ok);
  EXPECT_FALSE(readWrapper(form, 148).ok);
}

TEST(FormWrapper, AppliesBaseRules) {
  auto over = [](std::uint8_t inner, std::uint8_t version) {
    Bytes core = wrapperCore(40);
    core[0] = inner;
    return readWrapper(wrapperClose(std::move(core), 4, version), version).ok;
  };
  EXPECT_TRUE(over(146, 147));
  EXPECT_FALSE(over(147, 147));
  EXPECT_FALSE(over(200, 147));
  EXPECT_FALSE(over(101, 101));
  EXPECT_TRUE(over(147, 101));
  EXPECT_TRUE(over(95, 97));
  EXPECT_TRUE(over(96, 98));
  EXPECT_FALSE(over(99, 97));
  EXPECT_TRUE(over(147, 99));
}

TEST(FormWrapper, RefusesPayloadsItsLengthCannotCarry) {
  struct Case {
    std::uint8_t version;
    std::size_t payload;
    bool ok;
  };
  for (const Case c : {Case{121, 510, true}, Case{121, 512, false}, Case{121, 3, false},
                       Case{96, 65535, true}, Case{96, 65536, false}}) {
    Bytes form = wrapperCore(34);
    form.insert(form.end(), c.payload, 1);
    auto closed = endWrapper(std::move(form), 95, 34, c.version);
    EXPECT_EQ(closed.has_value(), c.ok) << int(c.version) << " " << c.payload;
  }
}

TEST(FormWrapper, InnerPeelsWithoutTheBaseRule) {
  Bytes core = wrapperCore(40);
  core[0] = 147;
  const Bytes form = wrapperClose(std::move(core), 4, 100);
  const Inner in = inner(*formWrapperOf(100), form);
  ASSERT_TRUE(in.ok);
  EXPECT_EQ(in.version, 147);
  EXPECT_EQ(in.form.size(), 40u);
  EXPECT_EQ(in.form[0], 100);
  EXPECT_FALSE(inner(*formWrapperOf(100), ByteSpan(form).first(42)).ok);
}

// A world whose units 1 and 2 lie dead at stage 1 with no dwell, and unit 0 lives.
World sectionWorld() {
  World w;
  w.bounds = {2, 2};
  w.grid.assign(4, 0);
  w.cost.assign(4, 8);
  w.height.assign(4, 0);
  for (EntityID id : {2u, 4u, 6u, 8u}) {
    Entity e;
    e.ID = id;
    e.HP = 5;
    e.MaxHP = 5;
    e.Reach = 1;
    e.ActorState = 11;
    w.entities.push_back(e);
  }
  for (std::size_t i : {1u, 2u}) {
    w.entities[i].HP = -4;
    w.entities[i].Decay = 1;
  }
  w.entities[3].HP = -4;
  w.entities[3].Decay = 2;
  w.entities[3].CorpseDecayed = true;
  w.routes.resize(4);
  w.carried.resize(4);
  w.equipment.resize(4);
  return w;
}

Bytes withMarks(const World& w, std::uint8_t version, std::vector<std::uint32_t> indexes) {
  Bytes form = encodePlayInto(w, {});
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::uint32_t i : indexes) detail::appendU32(form, i);
  return *endWrapper(std::move(form), prior, inner_len, version);
}

std::string sectionRefusal(ByteSpan form) {
  World w;
  Status st = UnmarshalBinary(w, form);
  return st ? "no error" : st.error().message();
}

TEST(ByteFormSections, CorpseDecayMarksOnlyStillBodies) {
  World w = sectionWorld();
  World dwelling = w;
  dwelling.entities[2].Dwell = 3;
  struct Case {
    const World* world;
    std::vector<std::uint32_t> indexes;
    std::string want;
  };
  const std::string bad = "malformed corpse decayed section";
  const Case cases[] = {
      {&w, {1, 2}, "no error"}, {&w, {0}, bad},    {&w, {3}, bad}, {&dwelling, {2}, bad},
      {&w, {1, 1}, bad},        {&w, {2, 1}, bad}, {&w, {4}, bad}, {&w, {}, bad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sectionRefusal(withMarks(*c.world, 147, c.indexes)), c.want);
  }
  Bytes six = encodePlayInto(w, {});
  const std::size_t inner_len = six.size();
  six.insert(six.end(), {1, 0, 0, 0, 2, 0});
  EXPECT_EQ(sectionRefusal(*endWrapper(std::move(six), 95, inner_len, 147)), bad);

  World back;
  ASSERT_TRUE(UnmarshalBinary(back, withMarks(w, 147, {1, 2})));
  EXPECT_TRUE(back.entities[1].CorpseDecayed);
  EXPECT_TRUE(back.entities[2].CorpseDecayed);
  EXPECT_FALSE(back.entities[0].CorpseDecayed);
}

TEST(ByteFormSections, RewardMarksMayNameTheLiving) {
  const World w = sectionWorld();
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, withMarks(w, 132, {0, 3})));
  EXPECT_TRUE(back.entities[0].SuppressRewards);
  EXPECT_TRUE(back.entities[3].SuppressRewards);
  EXPECT_FALSE(back.entities[1].SuppressRewards);
  EXPECT_EQ(sectionRefusal(withMarks(w, 132, {3, 3})), "malformed reward mark section");
  EXPECT_EQ(sectionRefusal(withMarks(w, 132, {4})), "malformed reward mark section");
}

TEST(ByteFormSections, NoMarksNoSection) {
  World w = sectionWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form);
  EXPECT_EQ((*form)[0], 95);
  w.entities[1].CorpseDecayed = true;
  form = MarshalBinary(w);
  ASSERT_TRUE(form);
  EXPECT_EQ((*form)[0], 147);
  EXPECT_EQ(Bytes(form->end() - 13, form->end()),
            (Bytes{1, 0, 0, 0, 4, 0, 0, 0, 95, 'C', 'R', 'D', '1'}));
}

TEST(ByteFormSections, ReadersProveTheFormReencodes) {
  World w = sectionWorld();
  w.carried[0] = {{ItemInstance{.Code = 7}, 1}, {ItemInstance{.Code = 9}, 1}};
  Bytes form = withMarks(w, 147, {1});
  // Swap the two carried codes: the core form still decodes, but writes them back the other way.
  const std::size_t codes = 34 + 12 + 4 * 492 + 4 * 4 + 4 + 4 + 4;
  ASSERT_EQ(form[codes], 7);
  ASSERT_EQ(form[codes + 2], 9);
  std::swap(form[codes], form[codes + 2]);
  World strict;
  EXPECT_EQ(formErrorOf(unmarshalForm(strict, form, false)), "malformed corpse decayed section");
  World proven;
  EXPECT_TRUE(unmarshalForm(proven, form, true));
}

TEST(ByteFormSections, NestingIsCappedWithTheOuterRefusal) {
  const Bytes form = withMarks(sectionWorld(), 147, {1});
  World w;
  EXPECT_TRUE(detail::unmarshalFormAtDepth(w, form, false, detail::kMaxSectionNesting - 1));
  EXPECT_EQ(formErrorOf(detail::unmarshalFormAtDepth(w, form, false, detail::kMaxSectionNesting)),
            "malformed corpse decayed section");
}

TEST(ByteFormSections, ASpellGraphSectionWithoutItsDocumentIsRefused) {
  Bytes form = wrapperClose(encodePlayInto(sectionWorld(), {}), 4, 98);
  EXPECT_EQ(sectionRefusal(form), "malformed saved spell graph section");
}

// A section over a core form that its reader refuses: the reader passes the core's refusal on
// unchanged instead of its own.
TEST(ByteFormSections, PassTheEnclosedFormsRefusalOn) {
  Bytes core = encodePlayInto(sectionWorld(), {});
  core[29] = 2;  // routing mode 2 is not defined
  const std::string want = "sim: byte form names routing mode 2, which is not defined";
  Bytes one(4, 0);
  Bytes speed = {1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  const std::pair<std::uint8_t, Bytes> sections[] = {
      {106, Bytes(4100, 0)}, {119, speed}, {132, one}, {134, Bytes(20, 0)}, {138, one},
      {139, Bytes(10, 0)},   {147, one},
  };
  for (const auto& [version, payload] : sections) {
    Bytes form = core;
    const std::size_t inner_len = form.size();
    form.insert(form.end(), payload.begin(), payload.end());
    auto closed = endWrapper(std::move(form), 95, inner_len, version);
    ASSERT_TRUE(closed);
    EXPECT_EQ(sectionRefusal(*closed), want) << int(version);
  }
}

TEST(ByteFormSections, TurnStates) {
  World w = sectionWorld();
  EXPECT_EQ((*MarshalBinary(w))[0], 95);
  w.entities[0].TurnState = {.Present = true,
                             .Active = true,
                             .Counter = 2,
                             .Drawn = 3,
                             .DrawTarget = 15,
                             .DrawRemaining = 128};
  w.entities[3].TurnState = {.Present = true, .DrawComplete = true};
  const Bytes form = *MarshalBinary(w);
  ASSERT_EQ(form[0], 115);
  const std::size_t start = form.size() - 9 - 22;
  EXPECT_EQ(Bytes(form.begin() + static_cast<std::ptrdiff_t>(start), form.end() - 9),
            (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 15, 128, 8, 0, 0, 0, 2, 0, 0, 0, 0}));
  World back;
  ASSERT_TRUE(UnmarshalBinary(back, form));
  EXPECT_EQ(back.entities, w.entities);

  struct Case {
    const char* name;
    std::size_t offset;  // in the payload
    std::uint8_t value;
  };
  const Case cases[] = {
      {"count 0", 0, 0},       {"count past the records", 0, 3},
      {"unknown unit", 13, 9}, {"units out of order", 13, 2},
      {"flags 4", 8, 4},       {"draw target 16", 11, 16},
  };
  for (const Case& c : cases) {
    Bytes bad = form;
    bad[start + c.offset] = c.value;
    EXPECT_EQ(sectionRefusal(bad), "malformed turn state") << c.name;
  }
}

}  // namespace
}  // namespace vellmark::sim
