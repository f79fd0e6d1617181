// Section 106 of the byte form: the second game's script state. Its scenario bank, its group
// activity list and the late marks of the program's checks, which the core form's script block
// leaves out. A form that carries it is a second-game form: the inner form is read under the
// second game's profile.
#include <algorithm>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"
#include "sim/byteform.h"
#include "sim/byteform_internal.h"
#include "sim/spellarms.h"

namespace vellmark::sim {
namespace {

constexpr std::uint8_t kKes2Version = 106;
constexpr const char* kKes2Refusal = "malformed KES2 script state section";
constexpr std::size_t kBankBytes = 4 * kScenarioEntries;
constexpr std::uint64_t kMaxActivity = 65535;
constexpr ScriptDialect kSecondGame = 1;

bool ascends(const Kes2GroupActivity& before, const Kes2GroupActivity& after) {
  return std::pair(before.Owner, before.Group) < std::pair(after.Owner, after.Group);
}

// The indexes of the checks marked late; only a program on the games' own machine keeps them
// here.
std::vector<std::uint32_t> lateChecks(const World& w) {
  std::vector<std::uint32_t> late;
  if (!w.script || w.script->Extended()) return late;
  const auto& checks = w.script->Checks();
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (checks[i].Late) late.push_back(static_cast<std::uint32_t>(i));
  }
  return late;
}

}  // namespace

std::optional<Error> kes2ScriptStateFault(const World& w) {
  const ScriptDialect dialect = dialectOf(w.script.get());
  if (dialect > kSecondGame) return gofmt::errorf("sim: invalid script dialect %d", dialect);
  if (w.kes2.has_value() != (dialect == kSecondGame)) {
    return Error("sim: KES2 script dialect and state disagree");
  }
  if (!w.kes2) return std::nullopt;
  const auto& groups = w.kes2->Groups;
  if (groups.size() > kMaxActivity) {
    return gofmt::errorf("sim: KES2 group activity count exceeds %d", kMaxActivity);
  }
  for (std::size_t i = 1; i < groups.size(); ++i) {
    if (!ascends(groups[i - 1], groups[i])) {
      return Error("sim: KES2 group activity is not in unique owner/group order");
    }
  }
  return std::nullopt;
}

Result<Bytes> appendKES2ScriptState(const World& w, Bytes form) {
  if (!w.kes2) return form;
  const std::uint8_t prior = form[0];
  const std::size_t inner_len = form.size();
  for (std::int32_t v : w.kes2->Scenario) detail::appendU32(form, static_cast<std::uint32_t>(v));
  detail::appendU32(form, static_cast<std::uint32_t>(w.kes2->Groups.size()));
  for (const Kes2GroupActivity& g : w.kes2->Groups) {
    detail::appendU32(form, g.Owner);
    detail::appendU32(form, g.Group);
    form.push_back(g.Forced ? 1 : 0);
  }
  const std::vector<std::uint32_t> late = lateChecks(w);
  if (!late.empty()) {
    detail::appendU32(form, static_cast<std::uint32_t>(late.size()));
    for (std::uint32_t i : late) detail::appendU32(form, i);
  }
  return endWrapper(std::move(form), prior, inner_len, kKes2Version);
}

Status unmarshalKES2ScriptState(World& w, ByteSpan form, bool proven) {
  const Opened o = readWrapper(form, kKes2Version);
  if (!o.ok) return errs::fail(kKes2Refusal);
  const ByteSpan body = form.subspan(o.payloadStart, o.payloadEnd - o.payloadStart);
  if (body.size() < kBankBytes + 4) return errs::fail(kKes2Refusal);
  const std::uint64_t n = bytesio::le32(body.data() + kBankBytes);
  const std::uint64_t entries_end = kBankBytes + 4 + 9 * n;
  if (n > kMaxActivity || entries_end > body.size()) return errs::fail(kKes2Refusal);
  std::uint64_t late_count = 0;
  if (body.size() > entries_end) {
    if (body.size() - entries_end < 8) return errs::fail(kKes2Refusal);
    late_count = bytesio::le32(body.data() + entries_end);
    if (late_count == 0 || body.size() != entries_end + 4 + 4 * late_count) {
      return errs::fail(kKes2Refusal);
    }
  }

  Kes2ScriptState state;
  for (std::size_t i = 0; i < kScenarioEntries; ++i) {
    state.Scenario[i] = static_cast<std::int32_t>(bytesio::le32(body.data() + 4 * i));
  }
  state.Groups.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = body.data() + kBankBytes + 4 + 9 * i;
    if (p[8] > 1) return errs::fail(kKes2Refusal);
    const Kes2GroupActivity g{bytesio::le32(p), bytesio::le32(p + 4), p[8] == 1};
    if (!state.Groups.empty() && !ascends(state.Groups.back(), g)) {
      return errs::fail(kKes2Refusal);
    }
    state.Groups.push_back(g);
  }

  // The inner form is a second-game form: its script block takes the second game's register
  // count and its profile is the second game's.
  // Its spell rows take their arms from the second game's table.
  World copy = w;
  copy.formGame = newGameProfile(kSecondGame);
  copy.rowArms = AssignSecondGameArms;
  VM_CHECK(decodeInner(copy, o, proven));
  copy.formGame.reset();
  copy.rowArms = nullptr;

  // An absent program counts as an empty one; the late marks go onto its checks and the
  // program is compiled again as the second game's.
  std::vector<ScriptCheck> checks;
  std::vector<ScriptInstant> instants;
  std::vector<ScriptTrigger> triggers;
  if (copy.script) {
    checks = copy.script->Checks();
    instants = copy.script->Instants();
    triggers = copy.script->Triggers();
  }
  std::int64_t previous = -1;
  for (std::size_t k = 0; k < late_count; ++k) {
    const std::uint32_t index =
        bytesio::le32(body.data() + static_cast<std::size_t>(entries_end) + 4 + 4 * k);
    if (index >= checks.size() || static_cast<std::int64_t>(index) <= previous) {
      return errs::fail(kKes2Refusal);
    }
    checks[index].Late = true;
    previous = index;
  }
  VM_TRY(copy.script, NewKES2Script(std::move(checks), std::move(instants), std::move(triggers)));
  copy.game = newGameProfile(copy.script->Dialect());
  copy.kes2 = std::move(state);
  fitScriptState(copy);
  if (copy.game.scriptSeed.value != 0) {
    setRegisterAt(copy, copy.game.scriptSeed.seedRegister, copy.game.scriptSeed.value);
  }
  if (!marshalsTo(copy, form, proven)) return errs::fail(kKes2Refusal);
  w = std::move(copy);
  return {};
}

}  // namespace vellmark::sim
