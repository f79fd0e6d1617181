#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "sim/byteform.h"
#include "sim/helpers_test.h"
#include "sim/nativebasis.h"
#include "sim/sections_test.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using simtest::messageOf;

// Unit 1: a fighter's class; a base with two known bytes and an unknown one held, a body, a
// defence block, two known scalars and a position block. Unit 2: a class that is not a
// fighter's, a modifier and an attack block. Unit 3: nothing. Identity 9: a dead record past its
// death marks, keeping a body and its order and action scalars.
World basisWorld() {
  World w = testkit::simWorld(
      {testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 2), testkit::simUnit(3, 6, 2)});
  Entity& one = w.entities[0];
  one.Humanoid = true;
  one.ScanRange = 5;
  one.NativeClass = {.Present = true, .Fighter = true};
  NativeActorBasis& a = one.NativeBasis;
  a.BasePresent = true;
  a.BaseKnown = 0x3;
  a.Base[0] = 1;
  a.Base[1] = 2;
  a.Base[5] = 0x55;
  a.BodyPresent = true;
  a.BodyKnown = true;
  a.Body = 300;
  a.DefencePresent = true;
  a.DefenceKnown = 1u << 16;
  a.Defence[16] = 7;
  a.ScalarsPresent = true;
  a.ScalarKnown = (1u << 0) | (1u << 12);
  a.Scalars[0] = 0x21;
  a.Scalars[12] = 0x0512;
  a.BlockPresent = true;
  a.BlockKnown = 0x3;
  a.Block[0] = 2;
  a.Block[1] = 2;
  Entity& two = w.entities[1];
  two.Humanoid = true;
  two.NativeClass = {.Present = true, .Fighter = false};
  NativeActorBasis& b = two.NativeBasis;
  b.ModifierPresent = true;
  b.ModifierKnown = 1;
  b.Modifier[0] = 0x40;
  b.AttackPresent = true;
  b.AttackKnown = 1u << 23;
  b.Attack[23] = 0x99;
  OriginalDeadRecord d;
  d.ID = 9;
  d.Source.Identity = 0xABCD;
  d.Source.ArchiveIndex = 2;
  d.Source.Class = 2;
  d.State = {1, 0x0203, 128, 128, 3, -20, 0};
  d.Current = d.State;
  w.originalDead = {d};
  NativeActorBasis kept = WithBody({}, 44);
  kept.ScalarsPresent = true;
  kept.ScalarKnown = (1u << 18) | (1u << 19);
  kept.Scalars[18] = 16;
  kept.Scalars[19] = 16;
  w.removedNativeBases = {{9, kept}};
  return w;
}

// Little-endian pieces of a hand-built payload.
struct Payload {
  Bytes b;
  Payload& u8(std::uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Payload& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Payload& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Payload& zeros(std::size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

TEST(NativeBasisSections, RoundTripWithHandCheckedPayloads) {
  const World w = basisWorld();
  auto form = MarshalBinary(w);
  ASSERT_TRUE(form) << form.error().message();

  EXPECT_EQ(simtest::innerSection(*form, 107).payload,
            (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0, 0}));

  Payload core;
  core.u32(3);
  core.u32(1).u8(1 | 4 | 8).u32(0x3).u8(1).u8(2).zeros(3).u8(0x55).zeros(18);
  core.zeros(8 + 64).u16(300);
  core.u32(2).u8(2).u32(0).zeros(24).u32(1).zeros(4).u8(0x40).zeros(63).u16(0);
  core.u32(9).u8(4 | 8).u32(0).zeros(24).zeros(8 + 64).u16(44);
  EXPECT_EQ(simtest::innerSection(*form, 109).payload, core.b);

  Payload live;
  live.u32(2);
  live.u32(1).u8(2).u32(0).zeros(24).u32(1u << 16).zeros(16).u8(7).zeros(5);
  live.u32(2).u8(1).u32(1u << 23).zeros(23).u8(0x99).u32(0).zeros(22);
  EXPECT_EQ(simtest::innerSection(*form, 112).payload, live.b);

  Payload scalars;
  scalars.u32(2);
  scalars.u32(1).u8(3).u32(0x1001).u32(0x21).zeros(4 * 11).u32(0x0512).zeros(4 * 8);
  scalars.u16(0x3).u8(2).u8(2).zeros(8);
  scalars.u32(9).u8(1).u32(0xC0000).zeros(4 * 18).u32(16).u32(16).u32(0).u16(0).zeros(10);
  EXPECT_EQ(simtest::innerSection(*form, 114).payload, scalars.b);

  World back;
  const Status st = UnmarshalBinary(back, *form);
  ASSERT_TRUE(st) << st.error().message();
  EXPECT_EQ(back.entities, w.entities);
  EXPECT_EQ(back.removedNativeBases, w.removedNativeBases);
  EXPECT_EQ(*MarshalBinary(back), *form);
}

TEST(NativeBasisSections, AWorldWritesOnlyTheSectionsItNeeds) {
  struct Case {
    const char* name;
    std::function<void(World&)> edit;
    std::vector<std::uint8_t> written;
  };
  const Case cases[] = {
      {"nothing",
       [](World& w) {
         for (Entity& e : w.entities) e.NativeBasis = {}, e.NativeClass = {};
         w.removedNativeBases.clear();
       },
       {}},
      {"a base alone",
       [](World& w) {
         for (Entity& e : w.entities) e.NativeBasis = {}, e.NativeClass = {};
         w.removedNativeBases.clear();
         w.entities[2].NativeBasis = WithBase({}, {});
       },
       {109}},
      {"a position block alone",
       [](World& w) {
         for (Entity& e : w.entities) e.NativeBasis = {}, e.NativeClass = {};
         w.removedNativeBases.clear();
         w.entities[2].NativeBasis.BlockPresent = true;
       },
       {114}},
      {"a defence block alone",
       [](World& w) {
         for (Entity& e : w.entities) e.NativeBasis = {}, e.NativeClass = {};
         w.removedNativeBases.clear();
         w.entities[2].NativeBasis.DefencePresent = true;
       },
       {112}},
  };
  for (const Case& c : cases) {
    World w = basisWorld();
    c.edit(w);
    auto form = MarshalBinary(w);
    ASSERT_TRUE(form) << c.name << ": " << form.error().message();
    for (const std::uint8_t v : {107, 109, 112, 114}) {
      const bool want = std::ranges::find(c.written, v) != c.written.end();
      EXPECT_EQ(simtest::holdsSection(*form, v), want) << c.name << " " << int(v);
    }
    World back;
    ASSERT_TRUE(UnmarshalBinary(back, *form)) << c.name;
    EXPECT_EQ(back.entities, w.entities) << c.name;
  }

  World wrong = basisWorld();
  wrong.entities[2].NativeClass.Fighter = true;
  EXPECT_EQ(messageOf(MarshalBinary(wrong)), "sim: invalid native class for actor 3");
  wrong = basisWorld();
  wrong.entities[1].Humanoid = false;
  EXPECT_EQ(messageOf(MarshalBinary(wrong)), "sim: invalid native class for actor 2");
  wrong = basisWorld();
  wrong.removedNativeBases[0].ID = 3;
  EXPECT_EQ(messageOf(MarshalBinary(wrong)), "sim: invalid removed native actor basis owner");
}

// An edit of one section's payload, read with the proof waived so that the reader's own checks
// answer rather than the re-encoding.
struct Edit {
  const char* name;
  std::function<void(Bytes&)> edit;
  const char* want;
};

void expectRefused(std::uint8_t version, Status (*reader)(World&, ByteSpan, bool),
                   std::span<const Edit> edits, const std::function<void(World&)>& prepare = {}) {
  World source = basisWorld();
  if (prepare) prepare(source);
  auto form = MarshalBinary(source);
  ASSERT_TRUE(form) << form.error().message();
  const simtest::Section s = simtest::splitSection(simtest::peelTo(*form, version), version);
  for (const Edit& e : edits) {
    simtest::Section bad = s;
    e.edit(bad.payload);
    World w = basisWorld();
    const World before = w;
    EXPECT_EQ(messageOf(reader(w, simtest::closeSection(bad, version), true)), e.want) << e.name;
    if (*e.want == 0) continue;
    EXPECT_EQ(w.entities, before.entities) << e.name;
    EXPECT_EQ(w.removedNativeBases, before.removedNativeBases) << e.name;
  }
}

void setCount(Bytes& p, std::uint32_t n) {
  simtest::put32(p, 0, n);
}

TEST(NativeBasisSections, CoreValueRecordsAreChecked) {
  const char* refusal = "malformed native actor basis";
  auto record = [](std::size_t k) { return 4 + 107 * k; };
  const Edit edits[] = {
      {"the form as written", [](Bytes&) {}, ""},
      {"count 0", [](Bytes& p) { p.resize(4), setCount(p, 0); }, refusal},
      {"count past the cap", [](Bytes& p) { setCount(p, 65536); }, refusal},
      {"a byte more", [](Bytes& p) { p.push_back(0); }, refusal},
      {"flags 0", [&](Bytes& p) { p[record(0) + 4] = 0; }, refusal},
      {"flags 16", [&](Bytes& p) { p[record(0) + 4] = 16; }, refusal},
      {"only the body known",
       [&](Bytes& p) {
         std::fill(p.begin() + 4, p.begin() + 111, 0);
         simtest::put32(p, 4, 1);
         p[4 + 4] = 8;
       },
       refusal},
      {"out of order",
       [&](Bytes& p) {
         simtest::put32(p, record(0), 2);
         simtest::put32(p, record(1), 1);
       },
       refusal},
      {"twice", [&](Bytes& p) { simtest::put32(p, record(1), 1); }, refusal},
      {"no owner", [&](Bytes& p) { simtest::put32(p, record(2), 40); }, refusal},
      {"more records than identities",
       [&](Bytes& p) {
         const Bytes first(p.begin() + 4, p.begin() + 111);
         for (int k = 0; k < 2; ++k) p.insert(p.end(), first.begin(), first.end());
         setCount(p, 5);
       },
       refusal},
      {"a base mask past its width", [&](Bytes& p) { p[record(0) + 8] = 1; }, refusal},
  };
  expectRefused(109, unmarshalNativeActorBases, edits);
}

TEST(NativeBasisSections, LiveBlockAndScalarRecordsAreChecked) {
  const char* live = "malformed native live blocks";
  const Edit live_edits[] = {
      {"the form as written", [](Bytes&) {}, ""},
      {"count 0", [](Bytes& p) { setCount(p, 0); }, live},
      {"a byte short", [](Bytes& p) { p.pop_back(); }, live},
      {"flags 0", [](Bytes& p) { p[8] = 0; }, live},
      {"flags 4", [](Bytes& p) { p[8] = 4; }, live},
      {"twice", [](Bytes& p) { simtest::put32(p, 4 + 59, 1); }, live},
      {"an attack mask past its width", [](Bytes& p) { p[12] = 1; }, live},
  };
  expectRefused(112, unmarshalNativeLiveBlocks, live_edits);

  const char* scalar = "malformed native scalar section";
  const Edit scalar_edits[] = {
      {"the form as written", [](Bytes&) {}, ""},
      {"count past the cap", [](Bytes& p) { setCount(p, 70000); }, scalar},
      {"flags 0", [](Bytes& p) { p[8] = 0; }, scalar},
      {"flags 4", [](Bytes& p) { p[8] = 4; }, scalar},
      {"out of order",
       [](Bytes& p) {
         simtest::put32(p, 4, 9);
         simtest::put32(p, 4 + 105, 1);
       },
       scalar},
      {"a known byte scalar too wide", [](Bytes& p) { p[4 + 10] = 1; }, scalar},
      {"a record for a unit with no owner left", [](Bytes& p) { simtest::put32(p, 4 + 105, 12); },
       scalar},
  };
  expectRefused(114, unmarshalNativeScalars, scalar_edits);
}

TEST(NativeBasisSections, ClassRecordsAreChecked) {
  const char* refusal = "malformed native class section";
  const Edit edits[] = {
      {"the form as written", [](Bytes&) {}, ""},
      {"count 0", [](Bytes& p) { setCount(p, 0); }, refusal},
      {"fighter byte 2", [](Bytes& p) { p[8] = 2; }, refusal},
      {"not a unit", [](Bytes& p) { simtest::put32(p, 9, 12); }, refusal},
      {"out of order", [](Bytes& p) { simtest::put32(p, 4, 3); }, refusal},
      {"twice", [](Bytes& p) { simtest::put32(p, 9, 1); }, refusal},
  };
  expectRefused(107, unmarshalNativeClasses, edits);
  // A class read onto a source-backed unit is refused whatever its fighter byte.
  const Edit backed[] = {{"source-backed",
                          [](Bytes& p) {
                            simtest::put32(p, 4, 1);
                            p[8] = 0;
                          },
                          refusal}};
  expectRefused(107, unmarshalNativeClasses, backed, [](World& w) {
    w.entities[0].NativeBasis = {};
    w.entities[0].ActorLoad.Present = true;
    w.entities[0].ActorLoad.Source.Class = 1;
    w.entities[0].NativeClass = {};
  });

  World w = basisWorld();
  const Bytes form = *MarshalBinary(w);
  EXPECT_EQ(messageOf(unmarshalNativeClasses(w, ByteSpan(form).first(33), false)),
            "byte form truncated");
  EXPECT_EQ(messageOf(unmarshalNativeClasses(w, ByteSpan(form).first(42), false)), refusal);
}

TEST(NativeBasisSections, InnerErrorsPassOnAndOnlyProvenBytesSkipTheRoundTrip) {
  const Bytes form = *MarshalBinary(basisWorld());

  // An error of the enclosed form passes through unchanged.
  simtest::Section s = simtest::splitSection(simtest::peelTo(form, 109), 109);
  simtest::put32(s.inner, 30, 7);
  World r = basisWorld();
  const std::string message =
      messageOf(unmarshalNativeActorBases(r, simtest::closeSection(s, 109), false));
  EXPECT_TRUE(message.starts_with("sim: byte form declares 7 grid cell(s)")) << message;

  // A retained record past its death marks is written with a terminal order: a section that
  // says otherwise does not encode back, and is read only when the bytes are proven.
  simtest::Section marks = simtest::splitSection(simtest::peelTo(form, 114), 114);
  simtest::put32(marks.payload, 4 + 105 + 9 + 4 * 18, 5);
  const Bytes odd = simtest::closeSection(marks, 114);
  World refused = basisWorld();
  EXPECT_EQ(messageOf(unmarshalNativeScalars(refused, odd, false)),
            "malformed native scalar section");
  World proven = basisWorld();
  ASSERT_EQ(messageOf(unmarshalNativeScalars(proven, odd, true)), "");
  ASSERT_EQ(proven.removedNativeBases.size(), 1u);
  EXPECT_EQ(proven.removedNativeBases[0].Basis.Scalars[18], 5) << "stored as given";
  EXPECT_EQ(proven.removedNativeBases[0].Basis.Body, 44) << "the core section's body stays";
}

}  // namespace
}  // namespace vellmark::sim
