#include "data/bodies.h"

#include <algorithm>
#include <array>

namespace vellmark::data {

namespace {

struct NumberedBody {
  std::string_view name;
  std::int32_t number;
};

constexpr std::array<NumberedBody, 17> kBodyNumbers = {{
    {"unarmed", 1},
    {"unarmed_", 2},
    {"swordsman", 3},
    {"swordsman_", 4},
    {"swordsman2h", 5},
    {"axeman", 7},
    {"axeman_", 8},
    {"axeman2h", 9},
    {"clubman", 10},
    {"clubman_", 11},
    {"pikeman", 12},
    {"pikeman_", 13},
    {"archer", 14},
    {"bowman", 14},
    {"xbowman", 15},
    {"mage", 23},
    {"mage_st", 24},
}};

constexpr std::array<std::string_view, 6> kWeaponLastBodies = {
    "bowman", "archer", "xbowman", "axeman2h", "swordsman2h", "mage_st"};

// Maps are shared between lists and never changed: a change makes a new one, the old
// entries first and the changes over them.
template <class Map>
void mergeInto(std::shared_ptr<const Map>& shared, Map changes) {
  if (changes.empty()) return;
  if (!shared || shared->empty()) {
    shared = std::make_shared<const Map>(std::move(changes));
    return;
  }
  Map m = *shared;
  for (auto& [key, value] : changes) m.insert_or_assign(key, std::move(value));
  shared = std::make_shared<const Map>(std::move(m));
}

// Row D of the weapon in slot 1, or 1 for an empty hand.
std::int32_t weaponRow(const Equipment& equipment) {
  const std::int32_t d = equipment.slots[0].D();
  return d == 0 ? 1 : d;
}

}  // namespace

std::int32_t BodyNumber(std::string_view body) {
  for (const NumberedBody& b : kBodyNumbers) {
    if (b.name == body) return b.number;
  }
  return 1;
}

bool IsNumberedBody(std::string_view body) {
  return std::any_of(kBodyNumbers.begin(), kBodyNumbers.end(),
                     [body](const NumberedBody& b) { return b.name == body; });
}

bool WeaponLastBody(std::string_view body) {
  return std::find(kWeaponLastBodies.begin(), kWeaponLastBodies.end(), body) !=
         kWeaponLastBodies.end();
}

HeroBody BodyList::Entry(int i) const {
  if (i < 0 || i >= Len()) return {};
  return names[static_cast<std::size_t>(i)];
}

HeroBody BodyList::RowEntry(std::int32_t row) const {
  if (added) {
    auto it = added->find(row);
    if (it != added->end()) row = it->second;
  }
  if (row < 1 || row > Len()) return {};
  return names[static_cast<std::size_t>(row - 1)];
}

std::optional<HeroBody> BodyList::WeaponBody(std::int32_t row) const {
  if (!weapon) return std::nullopt;
  auto it = weapon->find(row);
  if (it == weapon->end()) return std::nullopt;
  return it->second;
}

std::optional<ModBody> BodyList::ModBodyOf(std::string_view body) const {
  if (!mod) return std::nullopt;
  auto it = mod->find(body);
  if (it == mod->end()) return std::nullopt;
  return it->second;
}

bool BodyList::LacksShieldForm(std::string_view body) const {
  if (!bare) return false;
  auto it = bare->find(body);
  return it != bare->end() && it->second;
}

std::vector<std::int32_t> BodyList::WeaponRows() const {
  std::vector<std::int32_t> rows;
  if (weapon) {
    for (const auto& [row, body] : *weapon) rows.push_back(row);
  }
  return rows;
}

std::vector<std::pair<std::int32_t, std::int32_t>> BodyList::AddedRows() const {
  std::vector<std::pair<std::int32_t, std::int32_t>> rows;
  if (added) rows.assign(added->begin(), added->end());
  return rows;
}

std::vector<HeroBody> BodyList::ModBodies() const {
  std::vector<HeroBody> out;
  if (mod) {
    for (const auto& [body, m] : *mod) out.push_back(body);
  }
  return out;
}

std::vector<HeroBody> BodyList::ShieldlessBodies() const {
  std::vector<HeroBody> out;
  if (bare) {
    for (const auto& [body, b] : *bare) out.push_back(body);
  }
  return out;
}

BodyList BodyList::WithWeaponBody(std::int32_t row, HeroBody body) const {
  BodyChanges c;
  c.weapon[row] = std::move(body);
  return WithChanges(std::move(c));
}

BodyList BodyList::WithModBody(HeroBody body, ModBody mod_body) const {
  BodyChanges c;
  c.mod[std::move(body)] = mod_body;
  return WithChanges(std::move(c));
}

BodyList BodyList::WithoutShieldForm(HeroBody body) const {
  BodyChanges c;
  c.bare[std::move(body)] = true;
  return WithChanges(std::move(c));
}

BodyList BodyList::WithAddedRow(std::int32_t row, std::int32_t target) const {
  BodyChanges c;
  c.added[row] = target;
  return WithChanges(std::move(c));
}

BodyList BodyList::WithChanges(BodyChanges changes) const {
  BodyList out = *this;
  mergeInto(out.weapon, std::move(changes.weapon));
  mergeInto(out.mod, std::move(changes.mod));
  mergeInto(out.bare, std::move(changes.bare));
  mergeInto(out.added, std::move(changes.added));
  return out;
}

BodyList ParseBodyList(std::string_view text) {
  std::vector<HeroBody> names;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // The piece after a final line feed is no line.
    if (last && line.empty()) break;
    if (line.ends_with('\r')) line.remove_suffix(1);
    names.emplace_back(line);
    if (last) break;
    start = end + 1;
  }
  return BodyList(std::move(names));
}

BodyList ParseBodyList(std::span<const std::uint8_t> bytes) {
  return ParseBodyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<HeroBody> shippedBodyFor(const BodyList& list, const Equipment& equipment) {
  const HeroBody body = list.RowEntry(weaponRow(equipment));
  if (body.empty()) return std::nullopt;
  return body;
}

std::optional<HeroBody> HeroBodyFor(const BodyList& list, const Equipment& equipment) {
  auto shipped = shippedBodyFor(list, equipment);
  if (!shipped) return std::nullopt;
  if (auto modded = list.WeaponBody(weaponRow(equipment))) return modded;
  return shipped;
}

int FigureHeldLast(const BodyList& list, const Equipment& equipment) {
  auto body = HeroBodyFor(list, equipment);
  if (!body) return 2;
  if (auto m = list.ModBodyOf(*body)) return m->WeaponLast ? 1 : 2;
  return WeaponLastBody(*body) ? 1 : 2;
}

HeroBody SavedBody(const BodyList& list, std::string_view body, std::int32_t number) {
  const std::vector<std::int32_t> rows = list.WeaponRows();
  if (rows.empty()) return HeroBody(body);
  for (const NumberedBody& b : kBodyNumbers) {
    if (b.name == body && b.number == number) return HeroBody(body);
  }
  std::string_view stem = body;
  if (stem.ends_with('_')) stem.remove_suffix(1);
  for (std::int32_t row : rows) {
    const HeroBody given = *list.WeaponBody(row);
    if (given != body && given != stem) continue;
    const HeroBody entry = list.RowEntry(row);
    for (int variant = 0; variant < 4; ++variant) {
      const bool shield_form = variant >= 2;
      const bool mage_hand = variant % 2 == 1;
      HeroBody candidate = (mage_hand && entry == "unarmed") ? HeroBody("mage") : entry;
      if (shield_form) candidate += '_';
      if (BodyNumber(candidate) == number) return candidate;
    }
  }
  return HeroBody(body);
}

std::string ItemFigureBasePath(const FigureDir& dir, int n) {
  return "equipment/" + dir.name + "/" + std::to_string(n) + ".256";
}

std::vector<FigureStep> FigureDrawSteps(const FigureDir& dir, const BodyList& bodies,
                                        const Equipment& equipment) {
  using K = FigureStepKind;
  if (dir.Mage()) {
    return {
        {8, false, K::Paint}, {12, false, K::Paint}, {11, false, K::Skip}, {10, false, K::Paint},
        {10, true, K::Paint}, {4, false, K::Paint},  {4, true, K::Paint},  {7, false, K::Paint},
        {5, false, K::Paint}, {9, false, K::Mask},   {3, false, K::Skip},  {2, false, K::Skip},
        {1, false, K::Paint}, {6, false, K::Paint},  {8, true, K::Paint},
    };
  }
  std::vector<FigureStep> steps = {
      {12, false, K::Paint}, {11, false, K::Paint}, {7, false, K::Paint},  {4, false, K::Paint},
      {5, false, K::Paint},  {9, false, K::Paint},  {10, false, K::Paint}, {1, false, K::Paint},
      {8, false, K::Paint},  {4, true, K::Paint},   {6, false, K::Paint},  {9, true, K::Paint},
      {10, true, K::Paint},  {3, false, K::Skip},
  };
  if (FigureHeldLast(bodies, equipment) == 1) {
    // The weapon is drawn again on top of everything.
    steps.push_back({2, false, K::Skip});
    steps.push_back({1, false, K::Paint});
  } else {
    steps.push_back({2, false, K::Paint});
  }
  return steps;
}

}  // namespace vellmark::data
