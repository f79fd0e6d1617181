#include "data/npcs.h"

#include <limits>

#include "data/regnode.h"
#include "unitext/unitext.h"

namespace vellmark::data {

namespace {

struct TokenWord {
  std::string_view word;
  NPCToken token;
};

constexpr std::array<TokenWord, 17> kTokens = {{
    {"me", kTokenMe},
    {"mage", kTokenMage},
    {"female", kTokenFemale},
    {"hero", kTokenHero},
    {"human", kTokenHuman},
    {"mysex", kTokenMySex},
    {"myclass", kTokenMyClass},
    {"!me", kTokenNotMe},
    {"!mage", kTokenNotMage},
    {"!female", kTokenNotFemale},
    {"!hero", kTokenNotHero},
    {"!human", kTokenNotHuman},
    {"!mysex", kTokenNotMySex},
    {"!myclass", kTokenNotMyClass},
    {"platoon", kTokenPlatoon},
    {"face", kTokenFace},
    {"picture", kTokenPicture},
}};

// The archetype sections, in hero-kind order (female + 2 x mage).
constexpr std::array<std::string_view, 4> kArchetypeSections = {"MaleFighter", "FemaleFighter",
                                                                "MaleMage", "FemaleMage"};

// A composed character is played by one of four consecutive Humans rows per block of stages.
constexpr std::int32_t kComposedBase = 26;
constexpr std::int64_t kStageBlock = 40;
constexpr std::int64_t kMaxOrdinal = 234;
constexpr std::int64_t kOrdinalBase = 21;
constexpr std::int64_t kServerIDSlot = 24;
constexpr std::size_t kUnitServerIDSlot = 55;

int kindIndex(bool female, bool mage) {
  return (female ? 1 : 0) + (mage ? 2 : 0);
}

// A switch the tokens set outright, or flip against the player's own kind.
bool composedSwitch(NPCTokens t, NPCToken yes, NPCToken no, NPCToken flip, bool value) {
  if (t.Has(yes) || t.Has(no)) return t.Has(yes);
  if (t.Has(flip)) return !value;
  return value;
}

}  // namespace

std::vector<std::string> npcFlagPieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    const std::size_t len =
        comma == std::string_view::npos ? std::string_view::npos : comma - start;
    pieces.push_back(unitext::lower(unitext::trimSpace(text.substr(start, len))));
    if (comma == std::string_view::npos) return pieces;
    start = comma + 1;
  }
}

NPCTokens npcTokens(std::string_view text) {
  NPCTokens out;
  for (const std::string& piece : npcFlagPieces(text)) {
    for (const TokenWord& t : kTokens) {
      if (t.word == piece) out = out | t.token;
    }
  }
  return out;
}

bool heroToken(std::string_view text, std::string_view token) {
  const std::string negated = "!" + std::string(token);
  return text.find(token) != std::string_view::npos && text.find(negated) == std::string_view::npos;
}

std::optional<std::int32_t> npcSubscript(std::string_view name) {
  if (name.size() <= 3 || !regNameEqual(name.substr(0, 3), "npc")) return std::nullopt;
  std::int64_t n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
    if (n > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(n);
}

NPCDefs loadNPCDefs(const reg::Reg* registry) {
  NPCDefs d;
  if (registry == nullptr) return d;
  const reg::Node* root = &registry->Root;
  for (std::size_t i = 0; i < kArchetypeSections.size(); ++i) {
    const reg::Node* section = regSection(root, kArchetypeSections[i]);
    if (auto face = regInt(section, "Face")) d.heroFaces_[i] = *face;
    const auto body = regInt(section, "Body");
    const auto reaction = regInt(section, "Reaction");
    const auto mind = regInt(section, "Mind");
    const auto spirit = regInt(section, "Spirit");
    const auto skill = regInt(section, "Skill");
    if (body && reaction && mind && spirit && skill) {
      d.archetypes_[i] = {{*body, *reaction, *mind, *spirit}, *skill, d.heroFaces_[i]};
      d.hasArchetype_[i] = true;
    }
  }
  for (const reg::Node& section : root->Children) {
    if (!section.Dir) continue;
    const auto id = npcSubscript(section.Name);
    if (!id) continue;
    const auto flags = regString(&section, "Flags");
    if (flags) {
      d.flags_[*id] = npcTokens(*flags);
      if (!flags->empty()) d.hero_[*id] = {*flags, regInt(&section, "Face").value_or(0)};
    }
    if (const auto server = regInt(&section, "DataBinID")) {
      if (*server != kComposedBase) {
        d.byID_[*id] = *server;
      } else if (flags) {
        d.composed_[*id] = npcTokens(*flags);
      }
    }
    const auto price_a = regInt(&section, "PriceA");
    const auto price_b = regInt(&section, "PriceB");
    if (price_a && price_b) d.mercenary_[*id] = {*price_a, *price_b};
  }
  return d;
}

bool NPCDefs::Hero(std::int32_t id) const {
  const auto it = flags_.find(id);
  return it != flags_.end() && it->second.Has(kTokenHero);
}

std::optional<std::int32_t> NPCDefs::ServerID(std::int32_t id) const {
  const auto it = byID_.find(id);
  if (it == byID_.end()) return std::nullopt;
  return it->second;
}

std::optional<MercenaryTerms> NPCDefs::Mercenary(std::int32_t id) const {
  const auto it = mercenary_.find(id);
  if (it == mercenary_.end()) return std::nullopt;
  return it->second;
}

std::optional<ComposedKind> NPCDefs::ComposedArchetype(std::int32_t id, bool mage,
                                                       bool female) const {
  const auto it = composed_.find(id);
  if (it == composed_.end()) return std::nullopt;
  const NPCTokens t = it->second;
  return ComposedKind{composedSwitch(t, kTokenMage, kTokenNotMage, kTokenNotMyClass, mage),
                      composedSwitch(t, kTokenFemale, kTokenNotFemale, kTokenNotMySex, female)};
}

std::optional<std::int32_t> NPCDefs::CampaignServerID(std::int32_t id, std::int64_t stage,
                                                      bool mage, bool female) const {
  if (auto server = ServerID(id)) return server;
  const auto kind = ComposedArchetype(id, mage, female);
  if (!kind || stage < 0) return std::nullopt;
  const std::int64_t server =
      kComposedBase + 4 * (stage / kStageBlock) + kindIndex(kind->female, kind->mage);
  if (server > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(server);
}

std::optional<std::int32_t> NPCDefs::CampaignCompanionForRow(const Collection* humans, int row,
                                                             bool mage, bool female) const {
  if (humans == nullptr || row <= 0 || row >= humans->Len()) return std::nullopt;
  std::optional<std::int32_t> found;
  for (const auto& [id, tokens] : flags_) {
    if (!tokens.Has(kTokenHero) || tokens.Has(kTokenMe)) continue;
    const bool composed = composed_.contains(id);
    bool matches = false;
    for (std::int64_t stage = 0; stage <= (composed ? 120 : 0); stage += kStageBlock) {
      const auto server = CampaignServerID(id, stage, mage, female);
      if (!server) continue;
      const std::int32_t want = *server;
      const int last = descending(humans, [want](std::span<const std::int32_t> p) {
        return slotEquals(p, kServerIDSlot, want);
      });
      if (last == row) matches = true;
    }
    if (!matches) continue;
    if (found && *found != id) return std::nullopt;
    found = id;
  }
  return found;
}

std::optional<data::HeroArchetype> NPCDefs::HeroArchetype(bool female, bool mage) const {
  const auto i = static_cast<std::size_t>(kindIndex(female, mage));
  if (!hasArchetype_[i]) return std::nullopt;
  return archetypes_[i];
}

bool NPCDefs::HeroOrdinalMatches(std::int64_t ordinal, const HeroTraits& me,
                                 const HeroTraits& candidate) const {
  if (ordinal < 0) return false;
  if (ordinal == 0) {
    return candidate.Female == me.Female && candidate.Mage == me.Mage && candidate.Face == me.Face;
  }
  if (ordinal > kMaxOrdinal) return false;
  const auto it = hero_.find(static_cast<std::int32_t>(ordinal + kOrdinalBase));
  if (it == hero_.end()) return false;
  const std::string& f = it->second.Flags;
  auto has = [&f](std::string_view token) { return heroToken(f, token); };
  if ((has("Mage") && !candidate.Mage) || (has("Female") && !candidate.Female) ||
      (has("MySex") && candidate.Female != me.Female)) {
    return false;
  }
  if ((has("MyClass") && candidate.Mage != me.Mage) || (has("!Mage") && candidate.Mage)) {
    return false;
  }
  if ((has("!Female") && candidate.Female) || (has("!MySex") && candidate.Female == me.Female)) {
    return false;
  }
  if (has("!MyClass") && candidate.Mage == me.Mage) return false;
  if (has("Face")) return candidate.Face == it->second.Face;
  return candidate.Face ==
         heroFaces_[static_cast<std::size_t>(kindIndex(candidate.Female, candidate.Mage))];
}

std::optional<std::size_t> NPCDefs::ResolveHero(std::int64_t ordinal, const HeroTraits& me,
                                                std::span<const HeroTraits> candidates) const {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (HeroOrdinalMatches(ordinal, me, candidates[i])) return i;
  }
  return std::nullopt;
}

bool hit(const Collection* table, int row, const RowTest& test) {
  if (table->EntryName(row).empty()) return false;
  const std::vector<std::int32_t> params = table->EntryParams(row);
  return test(params);
}

int ascending(const Collection* table, const RowTest& test) {
  if (table == nullptr) return 0;
  const int n = table->Len();
  for (int row = 1; row < n; ++row) {
    if (hit(table, row, test)) return row;
  }
  return 0;
}

int descending(const Collection* table, const RowTest& test) {
  if (table == nullptr) return 0;
  for (int row = table->Len() - 1; row >= 1; --row) {
    if (hit(table, row, test)) return row;
  }
  return 0;
}

int FindHumanByName(const Collection* humans, std::string_view name) {
  if (humans == nullptr) return 0;
  const int n = humans->Len();
  for (int row = 1; row < n; ++row) {
    const std::string entry = humans->EntryName(row);
    if (!entry.empty() && entry == name) return row;
  }
  return 0;
}

std::optional<std::int32_t> HumanServerID(std::span<const std::int32_t> params) {
  if (params.size() <= static_cast<std::size_t>(kServerIDSlot)) return std::nullopt;
  return params[static_cast<std::size_t>(kServerIDSlot)];
}

std::optional<std::int32_t> UnitServerID(std::span<const std::int32_t> params) {
  if (params.size() <= kUnitServerIDSlot) return std::nullopt;
  return params[kUnitServerIDSlot];
}

bool slotEquals(std::span<const std::int32_t> params, std::int64_t slot, std::int32_t value) {
  return slot >= 0 && static_cast<std::uint64_t>(slot) < params.size() &&
         params[static_cast<std::size_t>(slot)] == value;
}

}  // namespace vellmark::data
