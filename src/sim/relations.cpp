#include "sim/relations.h"

#include "gofmt/gofmt.h"

namespace vellmark::sim {

void Relations::Set(std::uint32_t owner, std::uint32_t other, std::uint8_t value) {
  if (!relationSlot(owner) || !relationSlot(other)) return;
  if (cells.empty()) cells.assign(std::size_t{kRelationBytes}, 0);
  cells[std::size_t{owner} * kPlayerSlots + other] = value;
}

std::uint8_t Relations::Byte(std::uint32_t owner, std::uint32_t other) const {
  if (!relationSlot(owner) || !relationSlot(other) || cells.size() != std::size_t{kRelationBytes})
    return 0;
  return cells[std::size_t{owner} * kPlayerSlots + other];
}

Result<Relations> NewRelations(std::span<const std::uint8_t> cells) {
  if (cells.empty()) return Relations{};
  if (cells.size() != std::size_t{kRelationBytes}) {
    return errs::fail(gofmt::errorf("sim: relation carries %d byte(s), want %d for %d slots",
                                    cells.size(), kRelationBytes, kPlayerSlots));
  }
  return Relations{{cells.begin(), cells.end()}};
}

}  // namespace vellmark::sim
