// Section envelopes: the table of section versions, closing and opening envelopes, the
// round-trip check of section readers and the two sections of the byte form itself.
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "gofmt/gofmt.h"
#include "sim/areacost.h"
#include "sim/areaeffects.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/escorts.h"
#include "sim/actors.h"
#include "sim/autocast.h"
#include "sim/buildingcasters.h"
#include "sim/creaturecasts.h"
#include "sim/deadbodies_form.h"
#include "sim/deadpool.h"
#include "sim/deathroll.h"
#include "sim/identities.h"
#include "sim/items_ops.h"
#include "sim/claims_form.h"
#include "sim/movers_form.h"
#include "sim/nativebasis.h"
#include "sim/outposts.h"
#include "sim/passivebody.h"
#include "sim/flights.h"
#include "sim/players.h"
#include "sim/savedstructures.h"
#include "sim/scriptbinary.h"
#include "sim/spellgraph.h"
#include "sim/summons.h"
#include "sim/terminalactors.h"
#include "sim/tokenrows.h"

namespace vellmark::sim {

using SectionReader = Status (*)(World&, ByteSpan, bool);

enum class Base : std::uint8_t { Older, Other, Any, SpellGraph };

struct FormWrapper {
  std::uint8_t version;
  char tag[5];
  std::uint8_t trailer;
  Base base;
  SectionReader decode;
  const char* refusal;
};

namespace {

constexpr std::array<FormWrapper, 52> kWrappers = {{
    {147, "CRD1", 0, Base::Older, unmarshalCorpseDecayed, "malformed corpse decayed section"},
    {146, "OPS1", 0, Base::Older, unmarshalOutposts, "malformed outpost section"},
    {145, "WLK1", 0, Base::Older, unmarshalWalkRefresh, "malformed walk refresh section"},
    {144, "GLB1", 0, Base::Older, unmarshalScriptGlobals, "malformed script-global section"},
    {143, "SOW1", 0, Base::Older, unmarshalStructureOwners, "malformed structure-owner section"},
    {142, "WRG1", 0, Base::Older, unmarshalWideRegisters, "malformed wide-register section"},
    {141, "AHC1", 0, Base::Older, unmarshalAreaHitCounts, "malformed area hit count section"},
    {140, "BYB1", 0, Base::Older, unmarshalBeyondBooks, "malformed beyond-slot book section"},
    {139, "AKW1", 0, Base::Older, unmarshalActorKinds, "malformed actor kind section"},
    {138, "DRK1", 0, Base::Older, unmarshalDeadRanks, "malformed dead rank section"},
    {137, "PUR1", 0, Base::Older, unmarshalPurses, "malformed purse section"},
    {136, "VKL1", 0, Base::Older, unmarshalVictimKinds, "malformed victim kind section"},
    {135, "BCS1", 0, Base::Older, unmarshalBuildingCasters, "malformed building caster section"},
    {134, "DIT1", 0, Base::Older, unmarshalDeathItems, "malformed death item section"},
    {133, "XSC1", 0, Base::Older, unmarshalExtendedScript, "malformed extended script section"},
    {132, "RWM1", 0, Base::Older, unmarshalRewardMarks, "malformed reward mark section"},
    {131, "SMK1", 0, Base::Older, unmarshalSummonKeys, "malformed summoned key section"},
    {130, "TKR1", 0, Base::Older, unmarshalTokenRows, "malformed token row section"},
    {129, "SLT1", 0, Base::Older, unmarshalScriptSlots, "malformed script slot section"},
    {128, "RID1", 0, Base::Older, unmarshalRuntimeIDs, "malformed runtime id section"},
    {127, "PBC1", 0, Base::Older, unmarshalPassiveBodies, "malformed passive body section"},
    {126, "MRD1", 0, Base::Older, unmarshalMoverRadii, "malformed mover radius section"},
    {125, "WCL1", 0, Base::Older, unmarshalWalkClaims, "malformed walk claim section"},
    {124, "FLR1", 0, Base::Older, unmarshalFlightRuns, "sim: malformed flight release run span"},
    {123, "DMH1", 0, Base::Older, unmarshalOriginalDeadHealth, "malformed original dead maximum health section"},
    {122, "MVR1", 0, Base::Older, unmarshalMovers, "malformed mover records"},
    {121, "ACS1", 1, Base::Older, unmarshalAutoCastSettings, "malformed automatic-casting section"},
    {120, "BDR1", 0, Base::Older, unmarshalBodyReferences, "malformed body references"},
    {119, "SPM1", 0, Base::Older, unmarshalSpeedModifiers, "malformed speed modifier"},
    {118, "HLD1", 0, Base::Older, unmarshalHeldOrders, "malformed held order"},
    {117, "PRS1", 0, Base::Older, unmarshalPursuitSearches, "malformed pursuit search section"},
    {116, "ESC1", 0, Base::Older, unmarshalEscortResidues, "malformed escort continuation"},
    {115, "TRN1", 0, Base::Older, unmarshalTurnStates, "malformed turn state"},
    {114, "NSC1", 0, Base::Older, unmarshalNativeScalars, "malformed native scalar section"},
    {113, "NIR1", 0, Base::Older, unmarshalNativeItemRecords, "malformed native Item record span"},
    {112, "NLB1", 0, Base::Older, unmarshalNativeLiveBlocks, "malformed native live blocks"},
    {111, "CPP1", 0, Base::Older, unmarshalCurrentPlayers, "malformed independent current Player carrier"},
    {110, "PPT1", 0, Base::Older, unmarshalPlayerParticipants, "malformed Player Participant carrier"},
    {109, "NAB1", 0, Base::Older, unmarshalNativeActorBases, "malformed native actor basis"},
    {108, "BSL1", 0, Base::Older, unmarshalBookSelections, "malformed admitted book selection"},
    {107, "CLS1", 0, Base::Older, unmarshalNativeClasses, "malformed native class section"},
    {106, "K2S1", 0, Base::Older, unmarshalKES2ScriptState, "malformed KES2 script state section"},
    {105, "TRN1", 0, Base::Older, unmarshalNativeTraining, "malformed native training section"},
    {104, "ACP1", 0, Base::Older, unmarshalAreaCosts, "malformed area cost section"},
    {103, "CSP1", 0, Base::Older, unmarshalCreatureSpells, "malformed creature spell section"},
    {102, "ORD1", 0, Base::Older, unmarshalPendingOrders, "malformed pending order continuation"},
    {101, "TAC1", 0, Base::Other, unmarshalTactical, "malformed tactical continuation"},
    {100, "SBK1", 0, Base::Other, unmarshalStructureBlocking, "malformed structure blocking section"},
    {99, "CTA1", 0, Base::Any, unmarshalCurrentTerminalActors, "malformed current terminal actor section"},
    {98, "SPG1", 0, Base::SpellGraph, unmarshalSavedSpellGraph, "malformed saved spell graph section"},
    {97, "SPG1", 0, Base::SpellGraph, unmarshalSavedSpellGraph, "malformed saved spell graph section"},
    {96, "AHL1", 2, Base::Any, unmarshalAutoHealing, "malformed autohealing save section"},
}};

bool basePasses(Base base, std::uint8_t version, std::uint8_t inner_version) {
  switch (base) {
    case Base::Older:
      return inner_version < version;
    case Base::Other:
      return inner_version != version;
    case Base::Any:
      return true;
    case Base::SpellGraph:
      return inner_version == 95 || inner_version == 96;
  }
  return false;
}

std::uint32_t le32At(ByteSpan b, std::size_t off) {
  return bytesio::le32(b.data() + off);
}

}  // namespace

const FormWrapper* formWrapperOf(std::uint8_t version) {
  if (version < 96 || version > 147) return nullptr;
  return &kWrappers[static_cast<std::size_t>(147 - version)];
}

Result<Bytes> endWrapper(Bytes form, std::uint8_t inner_version, std::size_t inner_len,
                         std::uint8_t version) {
  const FormWrapper* row = formWrapperOf(version);
  if (row == nullptr) {
    // Every writer passes its own listed version: anything else is a fault of the program.
    std::fputs("sim: unlisted form wrapper version\n", stderr);
    std::abort();
  }
  const std::uint64_t payload = form.size() - inner_len;
  constexpr std::uint64_t kLimit[] = {0xFFFFFFFFu, 510, 0xFFFF};
  const std::uint64_t limit = kLimit[row->trailer];
  if (payload > limit || (row->trailer == 1 && payload % 2 != 0)) {
    return errs::fail(gofmt::errorf(
        "sim: section %d carries %d payload byte(s), more than its envelope's %d or uneven",
        version, payload, limit));
  }
  form[0] = version;
  switch (row->trailer) {
    case 0:
      detail::appendU32(form, static_cast<std::uint32_t>(payload));
      form.push_back(inner_version);
      break;
    case 1:
      form.push_back(static_cast<std::uint8_t>(payload / 2));
      form.push_back(inner_version);
      break;
    default:
      detail::appendU16(form, static_cast<std::uint16_t>(payload));
      break;
  }
  form.insert(form.end(), row->tag, row->tag + 4);
  return form;
}

Opened envelope(const FormWrapper& row, ByteSpan form) {
  const std::size_t n = form.size();
  if (n < 40 || std::memcmp(form.data() + n - 4, row.tag, 4) != 0) return {};
  Opened o;
  o.form = form;
  switch (row.trailer) {
    case 0: {
      if (n < 43) return {};
      const std::uint64_t p = le32At(form, n - 9);
      if (p > n - 43) return {};
      o.payloadStart = n - 9 - static_cast<std::size_t>(p);
      o.payloadEnd = n - 9;
      o.inner = form[n - 5];
      break;
    }
    case 1: {
      const std::size_t h = form[n - 6];
      if (n - 6 < 2 * h || n - 6 - 2 * h < kHeaderLen) return {};
      o.payloadStart = n - 6 - 2 * h;
      o.payloadEnd = n - 6;
      o.inner = form[n - 5];
      break;
    }
    case 2: {
      const std::size_t p = bytesio::le16(form.data() + n - 6);
      if (n - 6 < p || n - 6 - p < kHeaderLen) return {};
      o.payloadStart = n - 6 - p;
      o.payloadEnd = n - 6;
      o.inner = kCoreVersion;
      break;
    }
    default:
      return {};
  }
  o.ok = true;
  return o;
}

Opened readWrapper(ByteSpan form, std::uint8_t version) {
  const FormWrapper* row = formWrapperOf(version);
  if (row == nullptr) return {};
  Opened o = envelope(*row, form);
  if (!o.ok || !basePasses(row->base, version, o.inner)) return {};
  return o;
}

Inner inner(const FormWrapper& row, ByteSpan form) {
  if (form.size() < 43) return {};
  const Opened o = envelope(row, form);
  if (!o.ok) return {};
  return {o.inner, form.first(o.payloadStart), true};
}

namespace {

// Buffers of the round-trip checks, shared by every thread.
class BufferPool {
 public:
  Bytes take() {
    std::lock_guard lock(mu_);
    if (free_.empty()) return {};
    Bytes b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  void give(Bytes b) {
    std::lock_guard lock(mu_);
    if (free_.size() < kKept) free_.push_back(std::move(b));
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::mutex mu_;
  std::vector<Bytes> free_;
};

BufferPool& marshalPool() {
  static BufferPool pool;
  return pool;
}

}  // namespace

Status decodeInner(World& copy, const Opened& o, bool proven) {
  Bytes inner_form(o.form.begin(), o.form.begin() + static_cast<std::ptrdiff_t>(o.payloadStart));
  inner_form[0] = o.inner;
  return unmarshalForm(copy, inner_form, proven);
}

bool marshalsTo(const World& w, ByteSpan form, bool proven) {
  if (proven) return true;
  auto encoded = MarshalBinaryInto(w, marshalPool().take());
  if (!encoded) return false;
  const bool same = std::equal(encoded->begin(), encoded->end(), form.begin(), form.end());
  marshalPool().give(std::move(*encoded));
  return same;
}

namespace {

// How many sections deep the reader on this thread is. Rules that admit any inner version let
// a form nest sections without end; past the number of sections a writer can produce, the
// outer reader refuses the form.
thread_local int section_depth = 0;

struct SectionDepth {
  SectionDepth() { ++section_depth; }
  ~SectionDepth() { --section_depth; }
};

}  // namespace

namespace detail {

Status unmarshalFormAtDepth(World& w, ByteSpan form, bool proven, int depth) {
  const int saved = section_depth;
  section_depth = depth;
  Status st = unmarshalForm(w, form, proven);
  section_depth = saved;
  return st;
}

}  // namespace detail

Status unmarshalForm(World& w, ByteSpan form, bool proven) {
  if (!form.empty()) {
    if (const FormWrapper* row = formWrapperOf(form[0])) {
      if (section_depth >= detail::kMaxSectionNesting) return errs::fail(row->refusal);
      SectionDepth guard;
      return row->decode(w, form, proven);
    }
  }
  if (form.empty() || form[0] == kCoreVersion) return unmarshalBinary(w, form);
  return errs::fail(
      gofmt::errorf("sim: unknown byte form version %d, this build writes and reads %d only",
                    form[0], kCoreVersion));
}

namespace {

// The indexes of the entities a section marks, in increasing order.
template <class Marked>
Result<Bytes> appendMarks(const World& w, Bytes form, std::uint8_t version, Marked marked) {
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::size_t i = 0; i < w.entities.size(); ++i) {
    if (marked(w.entities[i])) detail::appendU32(form, static_cast<std::uint32_t>(i));
  }
  if (form.size() == inner_len) return form;
  return endWrapper(std::move(form), prior, inner_len, version);
}

template <class Admits, class Mark>
Status unmarshalMarks(World& w, ByteSpan form, bool proven, std::uint8_t version,
                      const char* refusal, Admits admits, Mark mark) {
  const Opened o = readWrapper(form, version);
  const std::size_t len = o.payloadEnd - o.payloadStart;
  if (!o.ok || len == 0 || len % 4 != 0) return errs::fail(refusal);
  World scratch = w;
  VM_CHECK(decodeInner(scratch, o, proven));
  std::int64_t previous = -1;
  for (std::size_t off = o.payloadStart; off < o.payloadEnd; off += 4) {
    const std::uint32_t index = le32At(form, off);
    if (static_cast<std::int64_t>(index) <= previous || index >= scratch.entities.size()) {
      return errs::fail(refusal);
    }
    Entity& e = scratch.entities[index];
    if (!admits(e)) return errs::fail(refusal);
    mark(e);
    previous = index;
  }
  if (!marshalsTo(scratch, form, proven)) return errs::fail(refusal);
  w = std::move(scratch);
  return {};
}

constexpr std::uint8_t kCorpseDecayedVersion = 147;
constexpr std::uint8_t kRewardMarkVersion = 132;

}  // namespace

Result<Bytes> appendCorpseDecayed(const World& w, Bytes form) {
  return appendMarks(w, std::move(form), kCorpseDecayedVersion,
                     [](const Entity& e) { return e.CorpseDecayed && e.Decay == 1; });
}

Result<Bytes> appendRewardMarks(const World& w, Bytes form) {
  return appendMarks(w, std::move(form), kRewardMarkVersion,
                     [](const Entity& e) { return e.SuppressRewards; });
}

Status unmarshalCorpseDecayed(World& w, ByteSpan form, bool proven) {
  return unmarshalMarks(
      w, form, proven, kCorpseDecayedVersion, "malformed corpse decayed section",
      [](const Entity& e) { return !Alive(e) && e.Decay == 1 && e.Dwell == 0; },
      [](Entity& e) { e.CorpseDecayed = true; });
}

Status unmarshalRewardMarks(World& w, ByteSpan form, bool proven) {
  return unmarshalMarks(
      w, form, proven, kRewardMarkVersion, "malformed reward mark section",
      [](const Entity&) { return true; }, [](Entity& e) { e.SuppressRewards = true; });
}

}  // namespace vellmark::sim
