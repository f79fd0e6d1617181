#include "base/profile.h"

#include "base/match.h"

namespace vellmark::base {

namespace {

std::vector<Profile> editions() {
  // The builds of each edition's main.res are filled in from the published editions; with
  // none, an install of that edition is matched by its language.
  Profile demo;
  demo.ID = "kes1-demo";
  demo.Title = "Thornvale demo 1.01";
  demo.Language = "english";
  demo.Files = {"video4.res"};
  demo.Limits.NoCharacterGeneration = true;
  demo.Limits.FirstMission = 41;
  demo.Limits.OriginalSaveRefusal =
      "the demo's own save carries campaign inn arrays of different lengths, which the engine's "
      "original-save reader refuses";
  demo.Limits.Notes = {
      "ships missions 41, 51 and 91 only; the campaign registry declares the full set",
      "ships no character generation, document or training art",
  };

  Profile first_en;
  first_en.ID = "kes1-en";
  first_en.Title = "Thornvale, English";
  first_en.Language = "english";

  Profile first_ru;
  first_ru.ID = "kes1-ru";
  first_ru.Title = "Thornvale, Russian";
  first_ru.Language = "russian";

  Profile second_en;
  second_en.ID = "kes2-en";
  second_en.Title = "Thornvale II, English";
  second_en.Game = gameid::GameId::kes2;
  second_en.Language = "english";
  second_en.Limits.FirstMission = 10;
  second_en.StraightCone[2] = {-1, -1, 0, 1, 2};

  Profile second_ru;
  second_ru.ID = "kes2-ru";
  second_ru.Title = "Thornvale II, Russian";
  second_ru.Game = gameid::GameId::kes2;
  second_ru.Language = "russian";
  second_ru.Limits.FirstMission = 10;
  second_ru.OutpostSpread = true;
  second_ru.HeroBodyRaise = true;
  second_ru.DeathSackCap = 1024;

  return {demo, first_en, first_ru, second_en, second_ru};
}

Profile generic(gameid::GameId g) {
  Profile p;
  p.ID = gameid::Name(g);
  if (g == gameid::GameId::kes2) {
    p.Title = "Thornvale II, unrecognised build";
    p.Game = g;
    p.Limits.FirstMission = 10;
  } else {
    p.Title = "Thornvale, unrecognised build";
  }
  return p;
}

}  // namespace

const std::vector<Profile>& Profiles() {
  static const std::vector<Profile> table = editions();
  return table;
}

const Profile& Generic(const base::Game& game) {
  static const gameid::PerGame<Profile> generics = {
      {generic(gameid::GameId::kes1), generic(gameid::GameId::kes2)}};
  return generics[game.Id()];
}

std::optional<Profile> Find(std::string_view id) {
  for (const Profile& p : Profiles()) {
    if (p.ID == id) return p;
  }
  if (gameid::Parse(id)) return Generic(base::Game(id));
  return std::nullopt;
}

std::vector<std::string> IDs() {
  std::vector<std::string> ids;
  for (const Profile& p : Profiles()) ids.push_back(p.ID);
  return ids;
}

bool Nameable(std::string_view id) {
  return gameid::Parse(id) != gameid::GameId::kes1 && Find(id).has_value();
}

Status Require(std::string_view want, const Match& got) {
  if (want.empty() || want == got.Profile.ID) return {};
  MismatchError m{std::string(want), got};
  return errs::fail(Error(m.message()).withPayload(std::move(m)));
}

std::vector<std::string> AppliesTo(std::string_view selector) {
  std::vector<std::string> out{std::string(selector)};
  auto p = Find(selector);
  if (!p) return out;
  const auto& family = p->Edition().ModFamily;
  out.insert(out.end(), family.begin(), family.end());
  return out;
}

}  // namespace vellmark::base
