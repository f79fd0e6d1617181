// An install's language and state: edition detection with the built-in editions table and the
// main archive's language, and one plain record of the outcome for pages and tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/detect.h"
#include "base/match.h"
#include "errs/errs.h"
#include "vfs/source.h"

namespace vellmark::installpath {
class Resolver;
}

namespace vellmark::installinfo {

// The install's language selector: the last byte of "main/id" when it is an ASCII digit, else
// 0 (also for no source, a read failure or an empty entry).
int LanguageSelector(const vfs::EntrySource* src);

// Edition detection below root with the built-in editions and the archive language.
Result<base::Match> Detect(const std::string& root);
// Detect through a resolver of the caller's; on success `language` (when given) is the main
// archive's language, read once whether or not detection needed it.
Result<base::Match> DetectAt(const installpath::Resolver& r, std::string* language);

struct Info {
  std::vector<std::string> Missing;  // from a NotInstallError or a PartialError
  std::string Language;              // set only when detection succeeded
  base::Match Match;
  std::optional<Error> Err;  // detection's failure

  // The edition identifier to use: the detected one, else the first game's.
  std::string BaseID() const;
  bool Valid() const { return Missing.empty() && !Err; }
};

// Detection's outcome as one record; never fails.
Info Inspect(const std::string& root);

}  // namespace vellmark::installinfo
