#include "campaignset/address.h"

#include "gofmt/gofmt.h"

namespace vellmark::campaignset {

bool MapAddress(std::int64_t mission, std::string* address) {
  if (mission <= 0) {
    if (address != nullptr) address->clear();
    return false;
  }
  if (address != nullptr) *address = gofmt::sprintf("scenario/%d.zmp", mission);
  return true;
}

}  // namespace vellmark::campaignset
