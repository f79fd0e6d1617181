// The outcome of edition detection and its typed failures.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/profile.h"

namespace vellmark::base {

struct Match {
  base::Profile Profile;  // the zero profile when nothing was detected
  bool Exact = false;     // main.res is one of the profile's builds
  std::string Digest;     // SHA-256 of main.res in lower-case hex; "" when never computed
  std::string Main;       // host path of main.res

  bool operator==(const Match&) const = default;

  const std::string& ID() const { return Profile.ID; }
  // One line naming the result: "no base detected", or the edition, its title and a verdict.
  std::string String() const;
};

// The folder lacks some of the main archives.
struct NotInstallError {
  std::string Root;
  std::vector<std::string> Missing;  // in the order checked
  std::string message() const;
};

// The main archive of a known edition, without that edition's other files.
struct PartialError {
  std::string Root;
  std::string Profile;               // the edition's ID
  std::vector<std::string> Missing;  // in table order
  std::string message() const;
};

// -base asked for another edition than the one found.
struct MismatchError {
  std::string Want;
  Match Got;
  std::string message() const;
};

// The five main archives, in the order detection checks them.
const std::array<std::string_view, 5>& RequiredArchives();

}  // namespace vellmark::base
