#include "mod/resolve.h"

namespace vellmark::mod {

Result<std::vector<Entry>> Resolve(const std::string&, const std::vector<std::string>&) {
  return errs::fail(Error(ErrModsNotBuilt));
}

std::string Set::Digest() const {
  return "";
}

}  // namespace vellmark::mod
