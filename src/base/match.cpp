#include "base/match.h"

#include "gofmt/gofmt.h"

namespace vellmark::base {

namespace {

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out += ", ";
    out += n;
  }
  return out;
}

}  // namespace

std::string Match::String() const {
  if (Profile.ID.empty()) return "no base detected";
  std::string_view verdict = "unrecognised build, matched by language";
  if (Exact) {
    verdict = "exact build";
  } else if (gameid::Parse(Profile.ID)) {  // a generic profile
    verdict = "unrecognised build and language";
  }
  return gofmt::sprintf("%s (%s; %s)", Profile.ID, Profile.Title, verdict);
}

std::string NotInstallError::message() const {
  return gofmt::sprintf("%s is not a game base: missing %s", Root, joinNames(Missing));
}

std::string PartialError::message() const {
  return gofmt::sprintf("%s holds the main archive of %s but is missing %s", Root, Profile,
                        joinNames(Missing));
}

std::string MismatchError::message() const {
  return gofmt::sprintf("base %s was requested but the root is %s", Want, Got.String());
}

const std::array<std::string_view, 5>& RequiredArchives() {
  static constexpr std::array<std::string_view, 5> names{"main.res", "graphics.res", "scenario.res",
                                                         "world.res", "movies.res"};
  return names;
}

}  // namespace vellmark::base
