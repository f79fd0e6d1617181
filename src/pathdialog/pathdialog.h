// The host's own dialogs to pick a file to open, a name to save under, or a folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::pathdialog {

// Shown when the host has no way to show a dialog; the cause says why.
inline constexpr errs::Kind ErrUnavailable{"system path dialog unavailable"};

enum Kind : std::uint8_t {
  KindOpen = 0,
  KindSave = 1,
  KindFolder = 2,
};

struct Filter {
  std::string Name;
  std::vector<std::string> Extensions;  // without the dot, or the single entry "*"
};

// What a caller asks, without a start folder.
struct Question {
  std::uint8_t Kind = KindOpen;
  std::string Title;
  std::vector<Filter> Filters;
  std::string DefaultName;
};

struct Request {
  std::uint8_t Kind = KindOpen;
  std::string Title;
  std::vector<Filter> Filters;
  std::string StartDir;
  std::string DefaultName;
};

struct Result {
  std::string Path;
  bool Cancelled = false;  // closed without a choice; not a failure
};

using Func = std::function<errs::Result<Result>(const Request&)>;

// The request's first fault, in the order kind, texts, filters.
Status Validate(const Request& req);

// StartDir replaced by its nearest existing folder, or the empty text when there is none.
std::string NearestFolder(const std::string& start_dir);

// Validates the request and shows the dialog; one dialog at a time in the process (a second
// call waits). Blocks until the user answers, so callers keep it off the game loop's thread.
errs::Result<Result> Show(const Request& req);

}  // namespace vellmark::pathdialog
