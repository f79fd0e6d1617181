// Movies of the install: the cutscene bank finds a film by its member name in the right movie
// archive, checks its size, finds its side file of fades and pans, and hands both to the movie
// decoder. The first game's logo films may live in another archive, served by a second bank.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errs/errs.h"

namespace vellmark::video {

// Every failure for a film missing from its archive wraps this, so that a player can skip it.
inline constexpr errs::Kind ErrMediaAbsent{"video: media absent"};

// The movie decoder's side of the bank. The decoder is not built yet: parseSidecar and
// startMovie fail with ErrMoviesNotBuilt until it is.
inline constexpr errs::Kind ErrMoviesNotBuilt{"video: movies are not available yet"};
struct Sidecar;      // a side file of fades and pans
struct MoviePlayer;  // a movie being decoded
Result<std::shared_ptr<const Sidecar>> parseSidecar(std::span<const std::uint8_t> bytes);
Result<std::shared_ptr<MoviePlayer>> startMovie(std::vector<std::uint8_t> movie,
                                                std::shared_ptr<const Sidecar> sidecar);

// A handle on a bank; copies share it. The empty handle is no bank: every use fails with
// "video: no asset root".
class CutsceneBank {
 public:
  CutsceneBank() = default;
  // A bank over the archive at `path` (relative to the root, "/"-separated), whose identity
  // is `archive`; `known` tells whether the edition's table named it.
  CutsceneBank(std::string root, std::string path, std::string archive, bool known);

  explicit operator bool() const { return b_ != nullptr; }
  bool same(const CutsceneBank& other) const { return b_ == other.b_; }

  // The decoder started on the film and its side file.
  Result<std::shared_ptr<MoviePlayer>> Open(std::string_view name) const;
  // The film's bytes.
  Result<std::vector<std::uint8_t>> Media(std::string_view name) const;
  // The numbered films of a cutscene (name/01.smk to name/99.smk) that the bank holds.
  std::vector<std::string> Films(std::string_view cutscene) const;

  struct Found;
  Result<Found> find(std::string_view name) const;
  // The film's side file, or null when it has none.
  Result<std::shared_ptr<const Sidecar>> sidecar(std::string_view name) const;
  // Opens the archive once; every later call gives the kept outcome.
  Status open() const;

  // The bank that serves members under "logos/", if any.
  void setLogos(CutsceneBank logos);
  const CutsceneBank* logos() const;

  struct State;

 private:
  // The bank to ask for a member: the logos bank for "logos/" members when there is one.
  const CutsceneBank& holderOf(std::string_view member) const;
  std::shared_ptr<State> b_;
};

struct CutsceneBank::Found {
  CutsceneBank bank;    // the bank whose archive holds the film
  std::string address;  // identity "/" member
};

// The bank of an archive key of the installed game's edition ("kes2" the second game's, any
// other the first game's). An unknown key gives a bank whose every use fails.
CutsceneBank OpenCutscenes(const std::string& root, std::string_view game, std::string_view key);

// A film's member name: "\" as "/", A to Z in lower case, checked.
Result<std::string> cutsceneMember(std::string_view name);
// The host path of an install file given by its path segments, each found without regard to
// case.
Result<std::string> cutsceneInstallPath(const std::string& root,
                                        std::span<const std::string> segments);

}  // namespace vellmark::video
