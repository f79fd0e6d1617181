// The group-table footers and the outpost section of the byte form on arbitrary bytes. The first
// byte chooses the footer (group table, player registry, formations) or the outpost section; the
// rest is its payload, framed as the form frames it. Every refusal has words; an accepted group
// table that passes its check travels through the whole byte form and reads back to a world that
// writes the same form; an accepted player or formation section binds to a table or refuses in
// words, leaving the table as it was; an accepted outpost section leaves a world that writes the
// very same form, and a refused one leaves the world as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "sim/byteform.h"
#include "sim/groupform.h"
#include "sim/groupregistry.h"
#include "sim/outposts.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_sim_groups: %s\n", what);
  std::abort();
}

template <class R>
void worded(const R& r) {
  if (!r && r.error().message().empty()) fail("a refusal without words");
}

// Units 1, 2 and 3 of the second game with their group table, which its form always carries.
const sim::World& baseWorld() {
  static const sim::World w = [] {
    sim::World b = testkit::simWorld(
        {testkit::simUnit(1, 3, 2, 1), testkit::simUnit(2, 5, 5, 2), testkit::simUnit(3, 8, 8, 2)},
        testkit::dialectScript(1));
    testkit::buildGroupTable(b);
    return b;
  }();
  return w;
}

// A table of two groups holding the units, under players 1 and 2 of slots 1 and 2.
sim::SavedGroupState playerTable() {
  sim::SavedGroupState t;
  for (std::uint32_t id : {1u, 2u}) {
    sim::SavedGroup g;
    g.ID = id;
    g.Selector = id;
    g.ContainerID = id;
    g.Owner = {.Class = 1, .Owner = id};
    t.Groups.push_back(g);
  }
  t.Groups[0].Members = {{.Entity = 1, .Bound = true}};
  t.Groups[1].Members = {{.Entity = 2, .Bound = true}, {.Entity = 3, .Bound = true}};
  t.Players = {{.ID = 1, .Slot = 1}, {.ID = 2, .Slot = 2}};
  t.PlayersPresent = true;
  t.HighWater = 2;
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> form(sim::kHeaderLen, 0);
  form.insert(form.end(), data + 1, data + size);
  const auto len = static_cast<std::uint32_t>(size - 1);
  for (int i = 0; i < 4; ++i) form.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
  const std::span<const std::uint8_t> bytes(form);

  if (data[0] % 4 == 3) {
    sim::World w = baseWorld();
    auto inner = sim::MarshalBinary(w);
    if (!inner) fail("the base world does not write");
    const auto before = *inner;
    std::vector<std::uint8_t> section = *inner;
    const std::size_t inner_len = section.size();
    section.insert(section.end(), data + 1, data + size);
    auto closed = sim::endWrapper(std::move(section), before[0], inner_len, 146);
    worded(closed);
    if (!closed) return 0;
    const auto read = sim::UnmarshalBinary(w, *closed);
    worded(read);
    auto after = sim::MarshalBinary(w);
    if (!after) fail("a world the outpost section left does not write");
    if (!read && *after != before) fail("a refused outpost section changed the world");
    if (read && *after != *closed) fail("an accepted outpost section writes another form");
    return 0;
  }
  switch (data[0] % 4) {
    case 0: {
      auto split = sim::splitSavedGroups(bytes);
      worded(split);
      if (!split || !split->table) return 0;
      sim::World w = baseWorld();
      const std::optional<sim::SavedGroupState> table = split->table;
      if (sim::savedGroupsFault(table, w.entities, w.originalDead)) return 0;
      w.savedGroups = table;
      auto written = sim::MarshalBinary(w);
      worded(written);
      if (!written) return 0;
      sim::World back;
      if (!sim::UnmarshalBinary(back, *written)) fail("a written form does not read back");
      // The form keeps what play needs (a stand-down mark lapses once its group stops
      // marching), so the table read back writes the very same form again.
      auto again = sim::MarshalBinary(back);
      if (!again || *again != *written) fail("the table read back writes another form");
      return 0;
    }
    case 1: {
      auto split = sim::splitSavedGroupPlayerSection(bytes);
      worded(split);
      if (!split || !split->section) return 0;
      std::optional<sim::SavedGroupState> table = playerTable();
      table->Players.clear();
      table->PlayersPresent = false;
      for (sim::SavedGroup& g : table->Groups) g.ContainerID = 0;
      const auto bound = sim::applySavedGroupPlayerSection(table, split->section);
      worded(bound);
      if (bound && sim::savedGroupPlayersFault(*table)) fail("a bound registry fails its check");
      return 0;
    }
    default: {
      auto split = sim::splitSavedFormations(bytes);
      worded(split);
      if (!split || !split->section) return 0;
      std::optional<sim::SavedGroupState> table = playerTable();
      const auto before = table;
      const auto bound =
          sim::bindSavedPlayerFormations(table, split->section->formations, split->section->owners);
      worded(bound);
      if (!bound && table != before) fail("a refused binding changed the table");
      if (bound && sim::savedFormationsFault(*table)) fail("bound formations fail their check");
      return 0;
    }
  }
}
