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

// The records of `layout` with `edit` applied to them, assembled under its header.
template <class F>
zf::Bytes editRecords(const zf::MapLayout& layout, F edit) {
  auto recs = zf::mapRecords(layout);
  edit(recs);
  return zf::assemble(zf::mapHeader(layout), recs);
}

}  // namespace vellmark::zmp::testing
