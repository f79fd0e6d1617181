// A mission's definition table made from a synthetic data.bin, for tests.
#pragma once

#include "data/table.h"
#include "errs/errs.h"
#include "testkit/databin_builder.h"

namespace vellmark::testkit {

// The table of the file the builder writes, in the builder's layout; an empty Spells group is
// stored with its count 0 so that the file reads.
Result<data::Table> TableOf(DataBinBuilder bin);

}  // namespace vellmark::testkit
