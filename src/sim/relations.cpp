#include "sim/relations.h"

#include "gofmt/gofmt.h"

namespace vellmark::sim {

Result<Relations> NewRelations(bytesio::ByteSpan bytes) {
  if (bytes.empty()) return Relations{};
  if (bytes.size() != kRelationBytes) {
    return errs::fail(gofmt::errorf("sim: relation carries %d byte(s), want %d for %d slots",
                                    bytes.size(), kRelationBytes, kPlayerSlots));
  }
  return Relations{std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

}  // namespace vellmark::sim
