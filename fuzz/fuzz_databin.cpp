// data.bin parsing under both games' layouts, and the accessors of every group.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/databin/databin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  for (int armor_raw : {10, 14}) {
    auto file = vellmark::databin::ParseWith(in, {.ArmorRaw = armor_raw});
    if (!file) continue;
    for (const auto& col : file->Collections) {
      for (int i = 0; i < col.Len(); ++i) {
        (void)col.EntryDoubles(i);
        (void)col.EntryRaw(i);
      }
    }
  }
  return 0;
}
