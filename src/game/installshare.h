// What every front end over one install shares within a process: the opened archives with the
// edition match, the static, structure and unit art sets, the sound bank and the town-art
// loads. Each install root is loaded once per process; a failed load is kept and reported the
// same way to every later caller. Front ends clone the sets they may change.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/soundbank.h"
#include "base/match.h"
#include "errs/errs.h"
#include "game/install.h"
#include "installinfo/archives.h"
#include "installinfo/lazy.h"
#include "render/terrain/art.h"
#include "render/terrain/loadunits.h"
#include "vfs/source.h"

namespace vellmark::game {

// The town's school, tavern and square art. The town description's art loads are not built
// yet: their loaders report ErrTownArtNotBuilt.
inline constexpr errs::Kind ErrTownArtNotBuilt{"town art is not available yet"};
struct TownArt;
using TownArtLoad = std::shared_ptr<const installinfo::LazyLoad<std::shared_ptr<const TownArt>>>;

// One install file a mod serves in place of the install's own, and the mods' load order (mod
// id to the ids it loads after). Serving them is the mod file layer's, which is not built yet:
// a share asked to serve any fails with ErrModFilesNotBuilt.
inline constexpr errs::Kind ErrModFilesNotBuilt{"mod install files are not available yet"};
struct ModInstallFile {
  std::string Mod, File, Lang, Address, Kind;
  std::vector<std::uint8_t> Bytes;
};
using ModPrecedence = std::map<std::string, std::vector<std::string>>;

struct InstallShare {
  std::shared_ptr<const installinfo::Archives> archives;  // Base set to the detected edition
  std::shared_ptr<const terrain::StaticSet> statics;
  std::optional<Error> staticsErr;
  std::shared_ptr<const terrain::StructureSet> structures;
  std::optional<Error> structuresErr;
  std::shared_ptr<const terrain::UnitSet> units;
  terrain::UnitSounds unitSounds;
  std::optional<Error> unitsErr;
  // The install's sound bank, for front ends that lay no mod sounds over it.
  audio::SoundBank sounds;
  TownArtLoad townSchool, townTavern, townSquare;
};

using SharePtr = std::shared_ptr<const InstallShare>;

// The loads a share is made of; the defaults read the install.
struct ShareLoaders {
  std::function<Result<std::shared_ptr<const installinfo::Archives>>(const Install&)> openArchives;
  std::function<Result<terrain::StaticSet>(const vfs::EntrySource*)> statics;
  std::function<Result<terrain::StructureSet>(const vfs::EntrySource*)> structures;
  std::function<Result<terrain::UnitRegistry>(const vfs::EntrySource*)> units;
  std::function<audio::SoundBank(const std::string& root)> sounds;
};
const ShareLoaders& defaultShareLoaders();

// The share of an install, loaded at most once per key of its root in the process. Without a
// key every call loads a private share. The install's edition is the one start-up detected; a
// failed detection fails the share.
Result<SharePtr> sharedInstall(const Install& install);
Result<SharePtr> sharedInstallWith(const Install& install, const ShareLoaders& loaders);

// root "|" absolute root, then "|" name " " size " " modification time (ns since 1970) for
// each required archive; nothing when an archive is missing or not a regular file.
std::optional<std::string> installShareKey(const std::string& root);

// A fresh share. With mod install files, `bank` is the front end's own sound bank (its file
// system takes the mods' sounds) and becomes the share's.
Result<std::shared_ptr<InstallShare>> loadModInstallShare(const Install& install,
                                                          std::span<const ModInstallFile> files,
                                                          const ModPrecedence* order,
                                                          audio::SoundBank bank);
Result<std::shared_ptr<InstallShare>> loadModInstallShareWith(const Install& install,
                                                              std::span<const ModInstallFile> files,
                                                              const ModPrecedence* order,
                                                              audio::SoundBank bank,
                                                              const ShareLoaders& loaders);

// Private copies of the sets a front end may change. Frames themselves stay shared.
std::shared_ptr<terrain::StaticSet> cloneCandidateStatics(const terrain::StaticSet* set);
std::shared_ptr<terrain::StructureSet> cloneCandidateStructures(const terrain::StructureSet* set);

}  // namespace vellmark::game
