// The script's parts of the world's byte form on arbitrary bytes. The first byte chooses what the
// rest is: the core form's script section, or the body of one of the script's enveloped sections
// (second-game state, instant slots, extended program, wide registers, globals) closed around the
// form of a small world of either game. A reader refuses in words or builds a world, and a world
// it builds writes a form that decodes again and writes the same bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "sim/byteform.h"
#include "sim/scriptbinary.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what, const Error* err) {
  std::fprintf(stderr, "fuzz_sim_script: %s%s%s\n", what, err ? ": " : "",
               err ? err->message().c_str() : "");
  std::abort();
}

constexpr std::array<std::uint8_t, 5> kSections = {106, 129, 133, 142, 144};

// The inner forms: a world of each game with a small program.
const sim::Bytes& innerForm(bool second) {
  static const std::array<sim::Bytes, 2> forms = [] {
    std::array<sim::Bytes, 2> out;
    for (int g = 0; g < 2; ++g) {
      std::vector<sim::ScriptCheck> checks = {{.Op = 5, .Register = 0, .Unit = 1, .HasUnit = true},
                                              {.Op = 0x10002, .Register = 1, .Args = {3}}};
      std::vector<sim::ScriptInstant> instants = {{.Op = 4}, {.Op = 3, .Args = {2, 9}}};
      sim::ScriptTrigger t = sim::emptyTrigger();
      t.Pairs[0] = {0, 1, 2, true, 0};
      t.Instants[0] = 1;
      auto program = sim::newScriptOn(static_cast<sim::ScriptDialect>(g), false, 0, 0, 0, checks,
                                      instants, {t});
      if (!program) fail("the seed program does not build", &program.error());
      sim::World w =
          testkit::simWorld({testkit::simUnit(1, 2, 2), testkit::simUnit(2, 4, 4, 2)}, *program);
      auto form = sim::MarshalBinary(w);
      if (!form) fail("the seed world does not write", &form.error());
      out[static_cast<std::size_t>(g)] = *form;
    }
    return out;
  }();
  return forms[second ? 1 : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  if ((pick & 7) >= kSections.size()) {
    (void)sim::decodeScript(body, (pick & 8) != 0 ? 1000 : 0);
    return 0;
  }
  sim::Bytes form = innerForm((pick & 8) != 0);
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  form.insert(form.end(), body.begin(), body.end());
  auto closed = sim::endWrapper(std::move(form), prior, inner_len, kSections[pick & 7]);
  if (!closed) return 0;
  sim::World w;
  if (!sim::UnmarshalBinary(w, *closed)) return 0;
  // The section readers proved the form by writing it; what the whole decoder makes of the world
  // afterwards must write, read and write again the same bytes.
  auto first = sim::MarshalBinary(w);
  if (!first) fail("a decoded world does not write", &first.error());
  sim::World again;
  if (auto st = sim::UnmarshalBinary(again, *first); !st) {
    fail("a written form does not decode", &st.error());
  }
  auto second = sim::MarshalBinary(again);
  if (!second) fail("a decoded written form does not write", &second.error());
  if (*second != *first) fail("a written form does not write back the same bytes", nullptr);
  return 0;
}
