#include "data/spellformulas.h"

#include <algorithm>

#include "gofmt/gofmt.h"

namespace vellmark::data {

namespace {

constexpr int kSpells = 29;

struct Limit {
  const char* name;
  std::size_t max_entries;
  std::int64_t lo;
  std::int64_t hi;
};

constexpr std::array<Limit, rules::kSpellFormulas> kLimits = {{
    {"power", 511, 0, 255},
    {"damage_factor", 256, 0, 30000},
    {"range_bonus", 256, 0, 255},
    {"duration_factor", 256, 0, 1000000},
    {"magnitude", 256, -32768, 32767},
}};

Status checkList(const std::vector<std::int32_t>& list, const Limit& limit) {
  if (list.empty() || list.size() > limit.max_entries) {
    return errs::fail(
        gofmt::sprintf("table has %d entries, want 1..%d", list.size(), limit.max_entries));
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] < limit.lo || list[i] > limit.hi) {
      return errs::fail(
          gofmt::sprintf("entry %d is %d, outside %d..%d", i, list[i], limit.lo, limit.hi));
    }
  }
  return {};
}

}  // namespace

std::string String(SpellFormula f) {
  const auto i = static_cast<std::size_t>(f);
  if (i < kLimits.size()) return kLimits[i].name;
  return gofmt::sprintf("SpellFormula(%d)", i);
}

bool SpellFormulaSet::Empty() const {
  for (std::size_t f = 0; f < Global.size(); ++f) {
    if (Global[f]) return false;
    for (const auto& list : Spell[f]) {
      if (list) return false;
    }
  }
  return true;
}

Result<std::shared_ptr<const rules::SpellTables>> SpellTablesFrom(const SpellFormulaSet& set) {
  if (set.Empty()) return nullptr;
  if (set.Global[static_cast<std::size_t>(SpellFormula::Magnitude)]) {
    return errs::fail("magnitude has no global table");
  }
  auto tables = std::make_shared<rules::SpellTables>();
  for (std::size_t f = 0; f < kLimits.size(); ++f) {
    for (int spell = 1; spell <= kSpells; ++spell) {
      const auto s = static_cast<std::size_t>(spell);
      const SpellFormulaList& list = set.Spell[f][s] ? set.Spell[f][s] : set.Global[f];
      if (!list) continue;
      if (auto ok = checkList(*list, kLimits[f]); !ok) {
        return errs::fail(gofmt::errorf("spell %d %s: %w", spell, kLimits[f].name, ok.error()));
      }
      (*tables)[f][s] = *list;
    }
  }
  return std::shared_ptr<const rules::SpellTables>(std::move(tables));
}

const std::vector<std::int32_t>* SpellFormulaTable(const rules::SpellTables* tables,
                                                   SpellFormula formula, int spell) {
  const auto f = static_cast<std::size_t>(formula);
  if (tables == nullptr || f >= kLimits.size() || spell < 1 || spell > kSpells) return nullptr;
  const SpellFormulaList& list = (*tables)[f][static_cast<std::size_t>(spell)];
  return list ? &*list : nullptr;
}

std::optional<std::int32_t> SpellFormulaAt(const rules::SpellTables* tables, SpellFormula formula,
                                           int spell, std::int32_t level) {
  const std::vector<std::int32_t>* list = SpellFormulaTable(tables, formula, spell);
  if (list == nullptr || list->empty()) return std::nullopt;
  std::size_t i = 0;
  if (level > 0) i = std::min(static_cast<std::size_t>(level), list->size() - 1);
  return (*list)[i];
}

Result<rules::Rules> WithSpellFormulas(const rules::Rules& r, const SpellFormulaSet& set) {
  VM_TRY(auto tables, SpellTablesFrom(set));
  return r.WithSpellTables(std::move(tables));
}

}  // namespace vellmark::data
