// The editions of the two games that the program runs from, and the two generic profiles that
// stand for an install whose build and language were not recognised.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/edition.h"
#include "errs/errs.h"

namespace vellmark::base {

struct Match;

// One build of an edition's main.res.
struct Build {
  std::int64_t Size = 0;
  std::string SHA256;  // 64 lower-case hexadecimal digits

  bool operator==(const Build&) const = default;
};

struct Limits {
  bool NoCharacterGeneration = false;
  std::int64_t FirstMission = 0;    // 0: the game's default
  std::string OriginalSaveRefusal;  // why the edition's own saves are refused; "" for never
  std::vector<std::string> Notes;

  bool operator==(const Limits&) const = default;
};

struct Profile {
  std::string ID;  // unique; the value of -base; "" stands for no edition
  std::string Title;
  base::Game Game;
  std::string Language;            // "english" or "russian"; "" for the generic profiles
  std::vector<std::string> Files;  // install files required beside the main archives
  std::vector<Build> Builds;       // the builds of main.res that identify the edition
  base::Limits Limits;
  std::array<std::vector<std::int32_t>, 5> StraightCone;
  bool OutpostSpread = false;
  bool HeroBodyRaise = false;
  std::int64_t DeathSackCap = 0;  // 0 or less: no cap

  bool operator==(const Profile&) const = default;

  // Game, or the first game when it is empty.
  base::Game GameOf() const { return Game.Normal(); }
  // The first campaign mission: FirstMission when above 0, else 10.
  std::int64_t Mission() const { return Limits.FirstMission > 0 ? Limits.FirstMission : 10; }
  bool Known() const { return !ID.empty(); }
  const base::Edition& Edition() const { return GameOf().Edition(); }
  bool CreatureResistanceHeading() const { return Edition().CreatureResistanceHeading; }
  bool CastNeedsSight() const { return Edition().CastNeedsSight; }
  bool HasFirstData() const { return Edition().FirstData; }
};

// The five known editions, in the order detection tries them.
const std::vector<Profile>& Profiles();
// The generic profile of the game an identifier is played as.
const Profile& Generic(const base::Game& game);
// The first profile with the identifier, else the generic profile of the game it names.
// Identifiers compare exactly.
std::optional<Profile> Find(std::string_view id);
// The identifiers of Profiles, in table order.
std::vector<std::string> IDs();
// True for identifiers -base may name: those Find knows, except the first game's own.
bool Nameable(std::string_view id);
// No failure when want is empty or is the match's edition; else a MismatchError.
Status Require(std::string_view want, const Match& got);
// The identifiers an edition selector stands for when matching a mod's declared editions:
// the selector, then its game's mod family.
std::vector<std::string> AppliesTo(std::string_view selector);

}  // namespace vellmark::base
