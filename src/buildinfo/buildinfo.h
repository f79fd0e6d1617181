// The program's identity: its checked version text, the source revision and the version line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "errs/errs.h"

namespace vellmark::buildinfo {

// The version text with surrounding white space removed, when it is MAJOR.MINOR.PATCH with
// each part 0 or a number without leading zeros of at most five digits and at most 65535.
Result<std::string> ParseVersion(std::string_view text);

// What the build recorded of the version-control system.
struct VCSSettings {
  std::optional<std::string> revision;
  std::optional<std::string> modified;
};

// The revision from a stamp (which wins when not empty) and the recorded settings (when any):
// at most 12 characters, with "+dirty" when the tree had changes; "devel" when nothing is known.
std::string RevisionFrom(std::string_view stamp, const VCSSettings* vcs);

// The revision of this build.
std::string Revision();
// The revision cut to n characters, keeping a "+dirty" mark.
std::string Short(std::size_t n);
std::string ShortOf(std::string_view revision, std::size_t n);

struct Program {
  std::string name;
  std::string version;  // as built in; may end in a line break

  // The version when it is valid, else "unknown".
  std::string Version() const;
  // "<name> <version> <revision>"
  std::string Line() const;
};

namespace detail {
extern const char* const kStamp;
extern const bool kHasVCS;
extern const char* const kVCSRevision;
extern const char* const kVCSModified;
}  // namespace detail

}  // namespace vellmark::buildinfo
