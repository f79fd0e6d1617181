// Internal: the fixed failure texts of the character file.
#pragma once

#include "errs/errs.h"

namespace vellmark::zch {

inline Error notCharacterFile() {
  return Error("zch: not a character file");
}
inline Error firstNotA() {
  return Error("zch: the first section is not section A");
}
inline Error badSection() {
  return Error("zch: a section is out of bounds or fails its checksum");
}
inline Error unknownTag() {
  return Error("zch: unknown section tag");
}
inline Error missingAE() {
  return Error("zch: section A or E missing");
}
inline Error nameTooLong() {
  return Error("zch: the name does not fit section A");
}

}  // namespace vellmark::zch
