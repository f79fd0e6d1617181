// The native actor basis value, its checks, and the bases the world keeps for removed units.
#include "sim/nativebasis.h"

#include <algorithm>

#include "gofmt/gofmt.h"
#include "sim/terminalactors.h"
#include "sim/world.h"

namespace vellmark::sim {

using gofmt::errorf;

namespace {

constexpr std::size_t kMaxBases = 65535;
constexpr std::uint32_t kTerminalAction = 16;
constexpr std::size_t kOrderScalar = 18;
constexpr std::size_t kActionScalar = 19;

template <std::size_t N>
bool allZero(const std::array<std::uint8_t, N>& a) {
  return std::ranges::all_of(a, [](std::uint8_t v) { return v == 0; });
}

bool knownAt(bool present, std::uint64_t mask, std::size_t width, std::int64_t pos) {
  return present && pos >= 0 && static_cast<std::uint64_t>(pos) < width && ((mask >> pos) & 1) != 0;
}

// A block's mask stays within its width, and an absent block holds nothing.
template <std::size_t N>
bool blockSound(bool present, std::uint32_t known, const std::array<std::uint8_t, N>& bytes) {
  if ((std::uint64_t{known} >> N) != 0) return false;
  return present || (known == 0 && allZero(bytes));
}

enum class Width : std::uint8_t { Byte, Word, Full };

// The width each scalar of the game's record allows.
constexpr std::array<Width, 21> kScalarWidths = {
    Width::Byte, Width::Word, Width::Word, Width::Full, Width::Full, Width::Byte, Width::Byte,
    Width::Byte, Width::Word, Width::Byte, Width::Byte, Width::Word, Width::Word, Width::Full,
    Width::Byte, Width::Full, Width::Full, Width::Full, Width::Full, Width::Full, Width::Full,
};

bool sourceBacked(const Entity& e) {
  return e.ActorLoad.Source.Class != 0;
}

void markTerminal(NativeActorBasis& b) {
  for (const std::size_t s : {kOrderScalar, kActionScalar}) {
    if (ScalarIsKnown(b, static_cast<std::int64_t>(s))) b.Scalars[s] = kTerminalAction;
  }
}

}  // namespace

bool HasValues(const NativeActorBasis& b) {
  return hasCoreValues(b) || hasScalarValues(b) || b.AttackPresent || b.DefencePresent;
}

bool hasCoreValues(const NativeActorBasis& b) {
  return b.BasePresent || b.ModifierPresent || b.BodyPresent;
}

bool hasScalarValues(const NativeActorBasis& b) {
  return b.ScalarsPresent || b.BlockPresent;
}

NativeActorBasis WithBase(NativeActorBasis b, const std::array<std::uint8_t, 24>& base) {
  b.BasePresent = true;
  b.BaseKnown = 0xFFFFFF;
  b.Base = base;
  return b;
}

NativeActorBasis WithModifier(NativeActorBasis b, const std::array<std::uint8_t, 64>& modifier) {
  b.ModifierPresent = true;
  b.ModifierKnown = ~std::uint64_t{0};
  b.Modifier = modifier;
  return b;
}

NativeActorBasis WithBody(NativeActorBasis b, std::uint16_t body) {
  b.BodyPresent = true;
  b.BodyKnown = true;
  b.Body = body;
  return b;
}

bool BaseByteKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.BasePresent, b.BaseKnown, 24, pos);
}
bool ModifierByteKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.ModifierPresent, b.ModifierKnown, 64, pos);
}
bool AttackByteKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.AttackPresent, b.AttackKnown, 24, pos);
}
bool DefenceByteKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.DefencePresent, b.DefenceKnown, 22, pos);
}
bool ScalarIsKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.ScalarsPresent, b.ScalarKnown, 21, pos);
}
bool BlockByteKnown(const NativeActorBasis& b, std::int64_t pos) {
  return knownAt(b.BlockPresent, b.BlockKnown, 10, pos);
}

std::optional<Error> Validate(const NativeActorBasis& b) {
  if (!blockSound(b.BasePresent, b.BaseKnown, b.Base)) {
    return Error("sim: invalid native actor base availability");
  }
  if (!b.ModifierPresent && (b.ModifierKnown != 0 || !allZero(b.Modifier))) {
    return Error("sim: absent native actor modifier has residue");
  }
  if (!b.BodyPresent && (b.BodyKnown || b.Body != 0)) {
    return Error("sim: absent native actor body has residue");
  }
  if (!blockSound(b.AttackPresent, b.AttackKnown, b.Attack) ||
      !blockSound(b.DefencePresent, b.DefenceKnown, b.Defence)) {
    return Error("sim: invalid native live block availability");
  }
  const bool scalars_empty = std::ranges::all_of(b.Scalars, [](std::int32_t v) { return v == 0; });
  if ((b.ScalarKnown >> 21) != 0 || (!b.ScalarsPresent && (b.ScalarKnown != 0 || !scalars_empty))) {
    return Error("sim: invalid native scalar availability");
  }
  if (!blockSound(b.BlockPresent, b.BlockKnown, b.Block)) {
    return Error("sim: invalid native Block availability");
  }
  for (std::size_t i = 0; i < kScalarWidths.size(); ++i) {
    if (!ScalarIsKnown(b, static_cast<std::int64_t>(i))) continue;
    const auto v = static_cast<std::uint32_t>(b.Scalars[i]);
    if (kScalarWidths[i] == Width::Byte && v > 0xFF) {
      return errorf("sim: native scalar %d exceeds byte width", i);
    }
    if (kScalarWidths[i] == Width::Word && v > 0xFFFF) {
      return errorf("sim: native scalar %d exceeds word width", i);
    }
  }
  return std::nullopt;
}

bool hasTerminalOwner(const World& w, EntityID id) {
  if (terminalActorOf(w, id) != nullptr) return true;
  const OriginalDeadRecord* d = originalDeadOf(w, id);
  return d != nullptr && d->Current.Stage != 0;
}

void sortRemovedNativeBases(World& w) {
  std::ranges::stable_sort(w.removedNativeBases, {}, &NativeActorBasisRecord::ID);
}

void retainRemovedNativeBasis(World& w, const Entity& e) {
  if (sourceBacked(e) || !HasValues(e.NativeBasis) || !hasTerminalOwner(w, e.ID)) return;
  const NativeActorBasisRecord r = nativeRemovedBasisNow(w, {e.ID, nativeBasisNow(w, e)});
  for (NativeActorBasisRecord& kept : w.removedNativeBases) {
    if (kept.ID == r.ID) {
      kept = r;
      return;
    }
  }
  w.removedNativeBases.push_back(r);
  sortRemovedNativeBases(w);
}

NativeActorBasisRecord nativeRemovedBasisNow(const World& w, NativeActorBasisRecord r) {
  // Below -9 health a body is past its death marks.
  if (const CurrentTerminalActor* t = terminalActorOf(w, r.ID)) {
    if (t->HP < -9) markTerminal(r.Basis);
    return r;
  }
  const OriginalDeadRecord* d = originalDeadOf(w, r.ID);
  if (d != nullptr && d->Current.HP < -9 && d->Current.Stage >= 2) markTerminal(r.Basis);
  return r;
}

std::vector<NativeActorBasisRecord> RemovedNativeActorBases(const World& w) {
  std::vector<NativeActorBasisRecord> out;
  out.reserve(w.removedNativeBases.size());
  for (const NativeActorBasisRecord& r : w.removedNativeBases) {
    out.push_back(nativeRemovedBasisNow(w, r));
  }
  return out;
}

Status RestoreNativeActorBases(World& w, std::span<const NativeActorBasisRecord> records) {
  if (records.size() > kMaxBases) return errs::fail("sim: too many native actor basis records");
  std::vector<EntityID> held;
  for (const NativeActorBasisRecord& r : w.removedNativeBases) held.push_back(r.ID);
  for (const Entity& e : w.entities) {
    if (HasValues(e.NativeBasis)) held.push_back(e.ID);
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    const NativeActorBasisRecord& r = records[k];
    const std::int64_t row = indexOfEntity(w.entities, r.ID);
    const bool misplaced = (k > 0 && r.ID <= records[k - 1].ID) || !HasValues(r.Basis) ||
                           (row >= 0 && sourceBacked(w.entities[static_cast<std::size_t>(row)])) ||
                           (row < 0 && !hasTerminalOwner(w, r.ID));
    if (misplaced) return errs::fail("sim: invalid native actor basis membership");
    if (auto err = Validate(r.Basis)) return std::unexpected(std::move(*err));
    held.push_back(r.ID);
  }
  std::ranges::sort(held);
  const auto distinct = std::ranges::unique(held);
  if (static_cast<std::size_t>(distinct.begin() - held.begin()) > kMaxBases) {
    return errs::fail("sim: too many native actor bases");
  }
  for (const NativeActorBasisRecord& r : records) {
    const std::int64_t row = indexOfEntity(w.entities, r.ID);
    if (row >= 0) {
      w.entities[static_cast<std::size_t>(row)].NativeBasis = r.Basis;
      continue;
    }
    auto kept = std::ranges::find(w.removedNativeBases, r.ID, &NativeActorBasisRecord::ID);
    if (kept != w.removedNativeBases.end()) {
      kept->Basis = r.Basis;
    } else {
      w.removedNativeBases.push_back(r);
    }
  }
  sortRemovedNativeBases(w);
  return {};
}

std::optional<Error> nativeBasisFault(const World& w) {
  const std::vector<NativeActorBasisRecord>& kept = w.removedNativeBases;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const NativeActorBasisRecord& r = kept[k];
    if ((k > 0 && kept[k - 1].ID >= r.ID) || indexOfEntity(w.entities, r.ID) >= 0 ||
        !hasTerminalOwner(w, r.ID) || !HasValues(r.Basis)) {
      return Error("sim: invalid removed native actor basis owner");
    }
    if (auto err = Validate(r.Basis)) return err;
  }
  std::size_t bases = kept.size();
  for (const Entity& e : w.entities) {
    if (auto err = Validate(e.NativeBasis)) return err;
    if (!HasValues(e.NativeBasis)) continue;
    if (sourceBacked(e)) return Error("sim: native actor basis has a source-backed owner");
    ++bases;
  }
  if (bases > kMaxBases) return Error("sim: too many native actor bases");
  return std::nullopt;
}

}  // namespace vellmark::sim
