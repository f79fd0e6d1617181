// The spell-graph section of the byte form on arbitrary bytes. The first byte picks the
// section's version (even: 97, odd: 98) and the rest is its JSON body, closed around the core
// form of a world with a graph in flight. The body reader refuses in words or gives a document
// that writes and reads back as itself; the section reader refuses in words and leaves the
// world as it was, or adopts a world that writes the same form again and steps on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "sim/byteform.h"
#include "sim/spellgraph.h"
#include "sim/tick.h"
#include "sim/world.h"
#include "testkit/spellgraphworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_spellgraph: %s\n", what);
  std::abort();
}

struct Base {
  sim::World world;
  // The form in front of the section's body, with its own version byte.
  sim::Bytes inner;
};

const Base& base() {
  static const Base b = [] {
    Base out{.world = testkit::spellGraphWorld(false)};
    auto form = sim::MarshalBinary(out.world);
    if (!form) fail("the base world does not write");
    const sim::Opened o = sim::readWrapper(*form, (*form)[0]);
    if (!o.ok || ((*form)[0] != 97 && (*form)[0] != 98)) fail("the base form ends elsewhere");
    out.inner.assign(form->begin(), form->begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
    out.inner[0] = o.inner;
    return out;
  }();
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t version = (data[0] & 1) != 0 ? 98 : 97;
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  auto doc = sim::parseSpellContinuation(body);
  if (!doc) {
    if (doc.error().message().empty()) fail("a refusal without words");
  } else {
    auto again = sim::parseSpellContinuation(sim::spellContinuationJSON(*doc));
    if (!again || !(*again == *doc)) fail("a document does not read back as itself");
  }
  const Base& b = base();
  sim::Bytes form = b.inner;
  form.insert(form.end(), body.begin(), body.end());
  auto closed = sim::endWrapper(std::move(form), b.inner[0], b.inner.size(), version);
  if (!closed) return 0;
  sim::World w = b.world;
  const std::uint64_t before = sim::Hash(w);
  const auto st = sim::unmarshalSavedSpellGraph(w, *closed, false);
  if (!st) {
    if (st.error().message().empty()) fail("a refused section without words");
    if (sim::Hash(w) != before) fail("a refused section changed the world");
    return 0;
  }
  auto again = sim::MarshalBinary(w);
  if (!again) fail("an adopted section does not write");
  if (*again != *closed) fail("an adopted section does not write back to its own form");
  sim::CopyCarriedInputs(w, b.world);
  for (int t = 0; t < 3; ++t) {
    auto step = sim::StepReported(w, {});
    if (!step && step.error().message().empty()) fail("a step failed without words");
    if (!step) break;
  }
  return 0;
}
