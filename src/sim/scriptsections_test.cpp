#include <gtest/gtest.h>

#include <string>

#include "bytesio/bytesio.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/scriptbinary.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

using testkit::simUnit;

std::string sectionMessage(const Result<Bytes>& s) {
  return s ? std::string("no error") : s.error().message();
}

World scripted(ScriptRef program,
               std::vector<Entity> units = {simUnit(1, 2, 2), simUnit(2, 3, 3)}) {
  World w = testkit::simWorld(std::move(units), program);
  initializeKES2Script(w);
  fitScriptState(w);
  if (w.game.scriptSeed.value != 0) {
    setRegisterAt(w, w.game.scriptSeed.seedRegister, w.game.scriptSeed.value);
  }
  presetRegisters(w);
  return w;
}

Bytes formOf(const World& w) {
  auto f = MarshalBinary(w);
  EXPECT_TRUE(f) << (f ? "" : f.error().message());
  return f ? *f : Bytes{};
}

// Decodes a form into a fresh world, proving it by re-encoding.
Result<World> decoded(const Bytes& form, bool proven = false) {
  World back;
  VM_CHECK(unmarshalForm(back, form, proven));
  return back;
}

// Appends a hand-made section to a form.
Bytes wrapped(Bytes form, std::uint8_t version, const Bytes& body) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), body.begin(), body.end());
  auto out = endWrapper(std::move(form), prior, inner_len, version);
  EXPECT_TRUE(out);
  return out ? *out : Bytes{};
}

void append32(Bytes& b, std::uint32_t v) {
  detail::appendU32(b, v);
}

TEST(ScriptSection, CoreSectionReadsItsRecordsStrictly) {
  // A world without a program writes the bare 1421 bytes and reads back without one.
  World none = scripted(nullptr);
  ASSERT_EQ(scriptSectionLen(none), 1421u);
  Bytes bare(1421, 0);
  EXPECT_EQ(encodeScript(none, bare, 0), 1421u);
  auto back = decodeScript(bare, 0);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->script, nullptr);

  const ScriptRef program =
      *NewScript({{.Op = 5, .Register = 3, .Unit = 1, .HasUnit = true}}, {{.Op = 4}},
                 {{.Pairs = {{{3, 3, 0, true}}}, .Instants = {0, -1, -1, -1}, .Latch = 7}});
  World w = scripted(program);
  Bytes section(scriptSectionLen(w), 0);
  ASSERT_EQ(section.size(), 1421u + 81 + 72 + 60);
  encodeScript(w, section, 0);
  auto good = decodeScript(section, 0);
  ASSERT_TRUE(good) << good.error().message();
  EXPECT_TRUE(sameScriptProgram(*good->script, *program));

  struct Case {
    const char* name;
    std::function<Bytes()> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"short", [&] { return Bytes(section.begin(), section.begin() + 1420); },
       "sim: byte form truncated: the script section needs 1421 byte(s), 1420 left"},
      {"latch 7 is 2",
       [&] {
         Bytes b = section;
         b[400 + 7] = 2;
         return b;
       },
       "sim: script latch 7 is 2, want 0 or 1"},
      {"outcome 3",
       [&] {
         Bytes b = section;
         b[1408] = 3;
         return b;
       },
       "sim: script outcome is 3, which is not defined"},
      {"second unit presence",
       [&] {
         Bytes b = section;
         b[1421 + 57] = 2;
         return b;
       },
       "sim: script check 0: second unit presence byte is 2, want 0 or 1"},
      {"fire-once",
       [&] {
         Bytes b = section;
         b[1421 + 81 + 72 + 55] = 9;
         return b;
       },
       "sim: script trigger 0: fire-once byte is 9, want 0 or 1"},
      {"a byte too many",
       [&] {
         Bytes b = section;
         b.push_back(0);
         return b;
       },
       "sim: script section declares 1 check(s), 1 instant(s) and 1 trigger(s), which are 213 "
       "byte(s), and carries 214"},
      {"counts past 32 bits",
       [&] {
         Bytes b = section;
         for (std::size_t i = 1409; i < 1421; ++i) b[i] = 0xFF;
         return b;
       },
       "sim: script section declares 4294967295 check(s), 4294967295 instant(s) and 4294967295 "
       "trigger(s), which are 914828033835 byte(s), and carries 213"},
      {"compile",
       [&] {
         Bytes b = section;
         b[1421 + 4] = 100;
         return b;
       },
       "sim: script check 0 owns register 100, the file has 100"},
  };
  for (const Case& c : cases) {
    const auto r = decodeScript(c.bytes(), 0);
    EXPECT_EQ(r ? std::string("no error") : r.error().message(), c.error) << c.name;
  }
}

TEST(ScriptSection, ProgramsAndStateRoundTrip) {
  ScriptTrigger ext = emptyTrigger();
  ext.Conditions = {{0, 1, 2, true, 0}, {-1, 1, 0, true, 1}};
  ext.Actions = {1, 0};
  ext.Latch = 1200;
  ScriptCheck late{.Op = 5, .Register = 1, .Late = true};
  struct Case {
    const char* name;
    ScriptRef program;
    std::function<void(World&)> edit;
  };
  const Case cases[] = {
      {"first game",
       *NewScript({{.Op = 0x10002, .Register = 4, .Args = {3}}}, {{.Op = 4}},
                  {{.Pairs = {{{4, 4, 0, true}}}, .Instants = {0, -1, -1, -1}}}),
       [](World& w) {
         w.registers[4] = 8;
         w.latches[0] = 1;
         w.won = 3;
       }},
      {"second game with late checks and slots",
       *NewKES2Script({{.Op = 23, .Register = 0}, late}, {{.Op = 35, .Slot = 2}, {.Op = 4}}, {}),
       [](World& w) {
         setRegisterAt(w, 901, 0);
         setRegisterAt(w, 950, -7);
         w.kes2->Scenario[5] = 99;
       }},
      {"extended",
       *NewExtendedScript(0, 130, {{.Op = 0x4105, .Register = 0, .Unit = 1, .HasUnit = true}, late},
                          {{.Op = 4}, {.Op = 0x4103, .Args = {2, 5}}}, {ext}),
       [](World& w) {
         w.scriptCells[0] = {2, 2, true};
         w.scriptResults = {1, -2};
         setRegisterAt(w, 120, 11);
         setLatch(w, 1200, true);
         ASSERT_TRUE(SeatScriptGlobals(w, {{2, 5}, {9, -1}}));
       }},
      {"second game extended",
       *NewExtendedScript(1, 0, {{.Op = 24, .Register = 0}}, {{.Op = 36}}, {}), [](World&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = scripted(c.program);
    c.edit(w);
    const Bytes form = formOf(w);
    auto back = decoded(form);
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_NE(back->script, nullptr);
    EXPECT_TRUE(sameScriptProgram(*back->script, *w.script));
    EXPECT_EQ(back->registers, w.registers);
    EXPECT_EQ(back->latches, w.latches);
    EXPECT_EQ(back->won, w.won);
    EXPECT_EQ(back->scriptVars, w.scriptVars);
    EXPECT_EQ(back->scriptResults, w.scriptResults);
    EXPECT_EQ(back->latchTail, w.latchTail);
    EXPECT_EQ(back->scriptCells, w.scriptCells);
    EXPECT_EQ(back->globals, w.globals);
    EXPECT_EQ(back->kes2, w.kes2);
    EXPECT_EQ(back->game.dialect, w.game.dialect);
  }
}

TEST(ScriptSection, SectionsAreWrittenOnlyWithTheirState) {
  EXPECT_EQ(formOf(scripted(*NewScript({}, {{.Op = 4}}, {})))[0], kCoreVersion);
  // A fresh second-game world writes its bank and no wide registers: 901 holds its preset.
  World second = scripted(*NewKES2Script({}, {{.Op = 4}}, {}));
  EXPECT_EQ(formOf(second)[0], 106);
  setRegisterAt(second, 901, 0);
  const Bytes with_wide = formOf(second);
  ASSERT_EQ(with_wide[0], 142);
  const Opened o = readWrapper(with_wide, 142);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(Bytes(with_wide.begin() + o.payloadStart, with_wide.begin() + o.payloadEnd),
            (Bytes{0x85, 0x03, 0, 0, 0, 0, 0, 0}));
  World globals = scripted(nullptr);
  ASSERT_TRUE(SeatScriptGlobals(globals, {{4, 1}}));
  EXPECT_EQ(formOf(globals)[0], 144);
}

TEST(ScriptSection, MalformedSectionsAreRefused) {
  const ScriptRef first = *NewScript({{.Op = 5, .Register = 0}}, {{.Op = 4}}, {});
  const Bytes first_form = formOf(scripted(first));
  World second_world = scripted(*NewKES2Script({{.Op = 5, .Register = 0}}, {{.Op = 4}}, {}));
  const Bytes second_form = formOf(second_world);
  ASSERT_EQ(second_form[0], 106);
  ScriptTrigger x = emptyTrigger();
  const Bytes ext_form = formOf(scripted(*NewExtendedScript(
      0, 0, {{.Op = 0x4105, .Register = 0}, {.Op = 5, .Register = 1}}, {}, {x})));
  const Opened xo = readWrapper(ext_form, 133);
  ASSERT_TRUE(xo.ok);
  const Bytes x_inner = [&] {
    Bytes b(ext_form.begin(), ext_form.begin() + xo.payloadStart);
    b[0] = xo.inner;
    return b;
  }();
  const Bytes x_body(ext_form.begin() + xo.payloadStart, ext_form.begin() + xo.payloadEnd);
  auto x_with = [&](std::vector<std::uint32_t> tail) {
    Bytes body = x_body;
    for (std::uint32_t v : tail) append32(body, v);
    return wrapped(x_inner, 133, body);
  };
  const std::uint32_t kCellsMark = 0xFFFFFFFF;
  std::vector<std::uint32_t> cells = {kCellsMark, 1, 2, 1, 3, 4, 0};

  struct Case {
    const char* name;
    Bytes form;
    const char* error;  // null: decodes
  };
  const Case cases[] = {
      {"slots on a first-game program", wrapped(first_form, 129, {1, 0, 0, 0, 3, 0, 0, 0}),
       "malformed script slot section"},
      {"slots of a second-game program", wrapped(second_form, 129, {1, 0, 0, 0, 3, 0, 0, 0}),
       nullptr},
      {"negative slot", wrapped(second_form, 129, {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
       "malformed script slot section"},
      {"wide register at its preset", wrapped(second_form, 142, {0x85, 3, 0, 0, 1, 0, 0, 0}),
       "malformed wide-register section"},
      {"wide register 99", wrapped(second_form, 142, {99, 0, 0, 0, 1, 0, 0, 0}),
       "malformed wide-register section"},
      {"wide register twice",
       wrapped(second_form, 142, {0xE8, 3, 0, 0, 1, 0, 0, 0, 0xE8, 3, 0, 0, 2, 0, 0, 0}),
       "malformed wide-register section"},
      {"wide register 999", wrapped(second_form, 142, {0xE7, 3, 0, 0, 1, 0, 0, 0}), nullptr},
      {"wide registers of the first game", wrapped(first_form, 142, {100, 0, 0, 0, 1, 0, 0, 0}),
       "malformed wide-register section"},
      {"globals 5 and 5",
       wrapped(first_form, 144, {5, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0}),
       "malformed script-global section"},
      {"12 global bytes", wrapped(first_form, 144, Bytes(12, 1)),
       "malformed script-global section"},
      {"1025 globals", wrapped(first_form, 144, Bytes(8200, 0)), "malformed script-global section"},
      {"late list", x_with({1, 1}), nullptr},
      {"late index c", x_with({1, 2}), "malformed extended script section"},
      {"late index twice", x_with({2, 1, 1}), "malformed extended script section"},
      {"two late lists", x_with({1, 0, 1, 1}), "malformed extended script section"},
      {"cells", x_with(cells), nullptr},
      {"late list after the cells",
       [&] {
         auto t = cells;
         t.insert(t.end(), {1, 1});
         return x_with(t);
       }(),
       "malformed extended script section"},
      {"seen word 2",
       [&] {
         auto t = cells;
         t[3] = 2;
         return x_with(t);
       }(),
       "malformed extended script section"},
      {"a seen word that re-encodes otherwise",
       [&] {
         auto t = cells;
         t[3] = 0xFFFFFFFB;
         return x_with(t);
       }(),
       "malformed extended script section"},
      {"program records in the core form", wrapped(first_form, 133, x_body),
       "malformed extended script section"},
  };
  for (const Case& c : cases) {
    const auto r = decoded(c.form);
    EXPECT_EQ(r ? std::string("no error") : r.error().message(), c.error ? c.error : "no error")
        << c.name;
  }
  // A proven form is not re-encoded, so the padding no longer matters.
  auto t = cells;
  t[3] = 0xFFFFFFFB;
  EXPECT_TRUE(decoded(x_with(t), true));
}

TEST(ScriptSection, TheWriterRefusesStateItCannotReadBack) {
  World ext = scripted(*NewExtendedScript(1, 0, {}, {{.Op = 4, .Slot = 3}}, {}));
  EXPECT_EQ(sectionMessage(MarshalBinary(ext)),
            "sim: an extended script's instants carry record slots");
  World first = scripted(nullptr);
  first.kes2 = Kes2ScriptState{};
  EXPECT_EQ(sectionMessage(MarshalBinary(first)), "sim: KES2 script dialect and state disagree");
  World second = scripted(*NewKES2Script({}, {}, {}));
  second.kes2->Groups = {{1, 2, false}, {1, 2, false}};
  EXPECT_EQ(sectionMessage(MarshalBinary(second)),
            "sim: KES2 group activity is not in unique owner/group order");
}

}  // namespace
}  // namespace vellmark::sim
