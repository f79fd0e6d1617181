// Finding the mods named on the command line, and the mod set that saves record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "errs/errs.h"

namespace vellmark::mod {

// One named mod found in the mods folder: a folder holding mod.toml, or a packed mod-<id>.res.
struct Entry {
  std::string ID;
  std::string Path;
  bool Packed = false;
};

// Each name must be a mod id; answers one entry per name.
// Not built yet: fails with ErrModsNotBuilt.
Result<std::vector<Entry>> Resolve(const std::string& folder,
                                   const std::vector<std::string>& names);

inline constexpr errs::Kind ErrModsNotBuilt{"mods are not available yet"};

// The mods' rules and data, as the running game takes them.
struct Rules;
struct Data;

// A mod set as saves record it: the base and the mod entries.
struct Set {
  std::string Base;
  std::vector<Entry> Entries;

  // The mod-set digest printed at start.
  std::string Digest() const;
};

}  // namespace vellmark::mod
