// data.bin parsing under both games' layouts, and every accessor of every group: in range they
// answer the entry's own fields, outside it the empty entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/databin/databin.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  std::span<const std::uint8_t> in(data, size);
  for (int armor_raw : {10, 14}) {
    auto file = databin::ParseWith(in, {.ArmorRaw = armor_raw});
    if (!file) continue;
    check(file->Consumed <= size);
    for (int g = 0; g < databin::kGroupCount; ++g) {
      const databin::Collection& col = (*file)[static_cast<databin::ID>(g)];
      check(static_cast<int>(col.ID) == g);
      (void)databin::String(col.ID);
      for (int i = -1; i <= col.Len(); ++i) {
        const bool in_range = i >= 0 && i < col.Len();
        const std::vector<std::uint8_t> raw = col.EntryRaw(i);
        const std::vector<double> doubles = col.EntryDoubles(i);
        check(doubles.empty() || (doubles.size() == 9 && raw.size() >= 72));
        if (in_range) {
          const databin::Entry& e = col.Entries[static_cast<std::size_t>(i)];
          check(col.EntryName(i) == e.Name && col.EntryParams(i) == e.Params &&
                col.EntryStrings(i) == e.Strings && raw == e.Raw);
        } else {
          check(col.EntryName(i).empty() && col.EntryParams(i).empty() &&
                col.EntryStrings(i).empty() && raw.empty());
        }
      }
    }
  }
  return 0;
}
