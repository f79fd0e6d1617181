// The class registries of the install's graphics tree (units, objects, structures) read and
// built into class sets, every failure naming the registry file.
#pragma once

#include <string_view>

#include "errs/errs.h"
#include "formats/reg/reg.h"
#include "gofmt/gofmt.h"
#include "vfs/source.h"

namespace vellmark::terrain {

// The parsed registry: "<path>: no graphics archive" without a source, the read error as it
// came, or "<path>: <parse failure>".
Result<reg::Reg> readClassRegistry(const vfs::EntrySource* src, std::string_view path);

// The class set built from the registry; a build failure becomes "<path>: <failure>".
template <class Set>
Result<Set> loadClassRegistry(const vfs::EntrySource* src, std::string_view path,
                              Result<Set> (*build)(const reg::Reg&)) {
  VM_TRY(const reg::Reg parsed, readClassRegistry(src, path));
  auto set = build(parsed);
  if (!set) return errs::fail(gofmt::errorf("%s: %w", path, set.error()));
  return set;
}

}  // namespace vellmark::terrain
