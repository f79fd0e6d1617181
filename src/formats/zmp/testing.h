// Helpers shared by the zmp tests.
#pragma once

#include <string>

#include "formats/zmp/internal.h"
#include "testkit/zmp_builder.h"

namespace vellmark::zmp::testing {

namespace zf = testkit::zmpfile;

template <class T>
std::string errorOf(const Result<T>& r) {
  return r ? std::string("ok") : r.error().message();
}

inline Result<Map> openAs(const zf::Bytes& b, int game) {
  return open(b, game == 1 ? Format::KES2 : Format::KES1);
}

inline std::string openError(const zf::Bytes& b, int game = 0) {
  return errorOf(openAs(b, game));
}

// The records of `spec` with `edit` applied to them, assembled under the spec's header.
template <class F>
zf::Bytes editRecords(const zf::MapSpec& spec, F edit) {
  auto recs = zf::mapRecords(spec);
  edit(recs);
  return zf::assemble(zf::mapHeader(spec), recs);
}

}  // namespace vellmark::zmp::testing
