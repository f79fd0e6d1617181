// The token rows section: the high bytes of the 16-bit token values that the unit and saved
// structure records of the byte form keep only a byte of.
#pragma once

#include "errs/errs.h"
#include "sim/byteform.h"

namespace vellmark::sim {

struct World;

// The form with the section appended; unchanged when every token value is below 256.
Result<Bytes> appendTokenRows(const World& w, Bytes form);
Status unmarshalTokenRows(World& w, ByteSpan form, bool proven);

}  // namespace vellmark::sim
