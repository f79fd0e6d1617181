#include "modrt/load.h"

namespace vellmark::modrt {

errs::Result<Result> Load(const std::vector<mod::Entry>&, const std::string&,
                          const std::vector<mod::SettingFlag>&) {
  return errs::fail(Error(ErrNotBuilt));
}

}  // namespace vellmark::modrt
