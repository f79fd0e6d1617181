// The placement facts of the game's named characters (npc.reg): which Humans row plays each
// character, mercenary terms, the yes/no tokens of each, the hero templates through which
// scripts name the n-th hero of the party, and the faces and base values of the four hero
// kinds; with the row searches over definition tables that resolving them needs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/tables.h"
#include "data/values.h"
#include "formats/reg/reg.h"

namespace vellmark::data {

// A set of character tokens, one bit each.
struct NPCTokens {
  std::uint32_t bits = 0;

  // Whether the two sets share a token.
  constexpr bool Has(NPCTokens t) const { return (bits & t.bits) != 0; }
  friend constexpr NPCTokens operator|(NPCTokens a, NPCTokens b) { return {a.bits | b.bits}; }
  friend constexpr bool operator==(NPCTokens, NPCTokens) = default;
};
using NPCToken = NPCTokens;

inline constexpr NPCToken kTokenMe{1};
inline constexpr NPCToken kTokenMage{2};
inline constexpr NPCToken kTokenFemale{4};
inline constexpr NPCToken kTokenHero{8};
inline constexpr NPCToken kTokenHuman{16};
inline constexpr NPCToken kTokenMySex{32};
inline constexpr NPCToken kTokenMyClass{64};
inline constexpr NPCToken kTokenNotMe{128};
inline constexpr NPCToken kTokenNotMage{256};
inline constexpr NPCToken kTokenNotFemale{512};
inline constexpr NPCToken kTokenNotHero{1024};
inline constexpr NPCToken kTokenNotHuman{2048};
inline constexpr NPCToken kTokenNotMySex{4096};
inline constexpr NPCToken kTokenNotMyClass{8192};
inline constexpr NPCToken kTokenPlatoon{16384};
inline constexpr NPCToken kTokenFace{32768};
inline constexpr NPCToken kTokenPicture{65536};

// The pieces of a comma-separated flag text, trimmed of white space and lowered.
std::vector<std::string> npcFlagPieces(std::string_view text);
// The tokens of a comma-separated flag text; words that are no token are ignored.
NPCTokens npcTokens(std::string_view text);
// The flag text holds the token and not "!" followed by it (case-sensitive).
bool heroToken(std::string_view text, std::string_view token);
// The id of a section named "npc" (any case) followed by decimal digits that fit 32 bits.
std::optional<std::int32_t> npcSubscript(std::string_view name);

struct MercenaryTerms {
  std::int32_t PriceA = 0;
  std::int32_t PriceB = 0;
  friend bool operator==(const MercenaryTerms&, const MercenaryTerms&) = default;
};

struct HeroArchetype {
  StatBlock Stats;
  std::int32_t Skill = 0;
  std::int32_t Face = 0;
  friend bool operator==(const HeroArchetype&, const HeroArchetype&) = default;
};

// A hero of the party as an ordinal sees it.
struct HeroTraits {
  bool Female = false;
  bool Mage = false;
  std::uint8_t Face = 0;
  friend bool operator==(const HeroTraits&, const HeroTraits&) = default;
};

struct HeroTemplate {
  std::string Flags;
  std::int32_t Face = 0;
};

struct ComposedKind {
  bool mage = false;
  bool female = false;
  friend bool operator==(const ComposedKind&, const ComposedKind&) = default;
};

// The empty value stands for "no definitions": it finds nothing and matches nothing.
class NPCDefs {
 public:
  bool Hero(std::int32_t id) const;
  std::optional<std::int32_t> ServerID(std::int32_t id) const;
  int Len() const { return static_cast<int>(byID_.size()); }
  std::optional<MercenaryTerms> Mercenary(std::int32_t id) const;
  // The kind a composed character takes for a player hero of the given kind.
  std::optional<ComposedKind> ComposedArchetype(std::int32_t id, bool mage, bool female) const;
  // The Humans server identity that plays the character at a campaign stage.
  std::optional<std::int32_t> CampaignServerID(std::int32_t id, std::int64_t stage, bool mage,
                                               bool female) const;
  // The companion character a Humans row stands for, when exactly one does.
  std::optional<std::int32_t> CampaignCompanionForRow(const Collection* humans, int row, bool mage,
                                                      bool female) const;
  // The base values of a hero kind, when its archetype section gave all of them.
  std::optional<data::HeroArchetype> HeroArchetype(bool female, bool mage) const;
  // Whether a party hero is the one an ordinal names, relative to the player's own hero.
  bool HeroOrdinalMatches(std::int64_t ordinal, const HeroTraits& me,
                          const HeroTraits& candidate) const;
  // The first candidate the ordinal names.
  std::optional<std::size_t> ResolveHero(std::int64_t ordinal, const HeroTraits& me,
                                         std::span<const HeroTraits> candidates) const;

  const std::array<std::int32_t, 4>& HeroFaces() const { return heroFaces_; }

 private:
  friend NPCDefs loadNPCDefs(const reg::Reg* registry);
  std::map<std::int32_t, std::int32_t> byID_;
  std::map<std::int32_t, MercenaryTerms> mercenary_;
  std::map<std::int32_t, NPCTokens> composed_;
  std::map<std::int32_t, NPCTokens> flags_;
  std::map<std::int32_t, HeroTemplate> hero_;
  std::array<std::int32_t, 4> heroFaces_ = {1, 1, 1, 1};
  std::array<data::HeroArchetype, 4> archetypes_{};
  std::array<bool, 4> hasArchetype_{};
};

// The definitions of a parsed npc.reg; no registry gives the empty definitions.
NPCDefs loadNPCDefs(const reg::Reg* registry);

// Row searches over a definition table; row 0 is never a result and 0 means none.
using RowTest = std::function<bool(std::span<const std::int32_t> params)>;
bool hit(const Collection* table, int row, const RowTest& test);
int ascending(const Collection* table, const RowTest& test);
int descending(const Collection* table, const RowTest& test);
int FindHumanByName(const Collection* humans, std::string_view name);
std::optional<std::int32_t> HumanServerID(std::span<const std::int32_t> params);
std::optional<std::int32_t> UnitServerID(std::span<const std::int32_t> params);
bool slotEquals(std::span<const std::int32_t> params, std::int64_t slot, std::int32_t value);

}  // namespace vellmark::data
