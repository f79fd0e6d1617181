// The saved spell graph and its tree form: the rules every carried spell effect keeps.
#include "sim/spellgraph.h"

#include "gofmt/gofmt.h"
#include "sim/effectpayload.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr int kMaxSpellEffectDepth = 16;

bool sameChild(const std::shared_ptr<SavedSpellEffect>& a,
               const std::shared_ptr<SavedSpellEffect>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

bool operator==(const SavedSpellEffect& a, const SavedSpellEffect& b) {
  return a.Class == b.Class && a.SE40 == b.SE40 && a.SE41 == b.SE41 && a.PE48 == b.PE48 &&
         a.PE44 == b.PE44 && a.AE48 == b.AE48 && a.AE4C == b.AE4C && a.AE44 == b.AE44 &&
         a.ST4C == b.ST4C && sameChild(a.ST44, b.ST44) && sameChild(a.ST48, b.ST48);
}

std::optional<Error> savedSpellEffectShapeFault(const SavedSpellEffect& e) {
  const bool point = e.PE48.has_value() || e.PE44 != 0;
  const bool area = e.AE48 != std::array<std::uint8_t, 4>{} || e.AE4C != 0 || e.AE44.has_value();
  const bool transport = e.ST44 || e.ST48 || e.ST4C != 0;
  if (e.Class == kPointEffectClass) {
    if (area || transport) {
      return Error("sim: carried PointEffect carries AreaEffect or SpellTransport state");
    }
  } else if (e.Class == kSpellTransportClass) {
    if (point || area) {
      return Error("sim: carried SpellTransport carries PointEffect or AreaEffect state");
    }
  } else if (e.Class == kAreaEffectClass) {
    if (point || transport) {
      return Error("sim: carried AreaEffect carries PointEffect or SpellTransport state");
    }
  } else if (point || area || transport) {
    return Error("sim: carried bare SpellEffect carries typed subclass state");
  }
  return std::nullopt;
}

std::optional<Error> savedSpellEffectTreeFault(const SavedSpellEffect& e, int depth) {
  if (depth > kMaxSpellEffectDepth) {
    return errorf("sim: SpellEffect nesting past %d", kMaxSpellEffectDepth);
  }
  if (e.Class != kSpellEffectClass && e.Class != kPointEffectClass && e.Class != kAreaEffectClass &&
      e.Class != kSpellTransportClass) {
    return errorf("sim: invalid SpellEffect class %q", e.Class);
  }
  if (auto err = savedSpellEffectShapeFault(e)) return err;
  for (const auto* payload : {&e.PE48, &e.AE44}) {
    if (!payload->has_value()) continue;
    if (auto err = savedEffectClassFault(**payload)) return err;
  }
  for (const auto* child : {&e.ST44, &e.ST48}) {
    if (!*child) continue;
    if (auto err = savedSpellEffectTreeFault(**child, depth + 1)) return err;
  }
  return std::nullopt;
}

}  // namespace vellmark::sim
