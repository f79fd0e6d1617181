// The modes a launch ends in, as one table in the order they are chosen: each says what it
// needs before the front end is built and runs once it is.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/match.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/stages.h"
#include "game/frontend.h"

namespace vellmark::cli {

// What a mode runs with.
struct ModeContext {
  const std::string& version;
  const std::string& root;
  const std::string& exe;
  const base::Match& detected;
  const SaveSource& source;
  const std::vector<std::string>& applied;
  game::FrontEnd& fe;
  LaunchState& state;
  std::ostream& out;
  std::ostream& err;
  const Services& services;
};

// Whether a mode plays the install's movies.
enum class ModeMovies { None, Always, WithMovies };

struct LaunchMode {
  bool (*chosen)(const Options& o, const LaunchState& state) = nullptr;
  bool profile = false;  // resolves the player profile even without -saves
  ModeMovies movies = ModeMovies::None;
  bool deterministic = false;  // frames follow a virtual clock
  int (*run)(ModeContext& m) = nullptr;
};

// The first mode of the table the options choose; the last, the game window, is always chosen.
const LaunchMode& chosenMode(const Options& o, const LaunchState& state);

}  // namespace vellmark::cli
