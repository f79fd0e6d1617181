// Resource archives from arbitrary bytes: opening never crashes, and whatever opens can be
// walked and read in full.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats/res/archive.h"

using namespace vellmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto a = res::OpenBytes(res::Bytes(data, data + size));
  if (!a) return 0;
  for (const res::Entry& e : a->Entries()) {
    auto b = a->ReadFile(e.Path);
    // Every listed path reads (the first of equal paths), within the archive.
    if (!b || b->size() > size) std::abort();
  }
  const res::NodeTree t = a->Tree();
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    const res::Node& n = t.nodes[i];
    auto b = a->ReadNode(static_cast<std::int64_t>(i));
    if (n.Dir == b.has_value()) std::abort();
    if (b && static_cast<std::int64_t>(b->size()) != n.Size) std::abort();
    for (std::int64_t c : n.Children) {
      if (c < 0 || static_cast<std::size_t>(c) >= t.nodes.size()) std::abort();
    }
  }
  (void)a->ReadNode(-1);
  (void)a->ReadNode(static_cast<std::int64_t>(t.nodes.size()));
  return 0;
}
