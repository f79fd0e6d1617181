// The hall of fame: parsing never fails badly; marshalled tables parse back.
#include <cstdint>
#include <cstdlib>

#include "formats/fame/fame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellmark;
  auto recs = fame::Parse(std::span<const std::uint8_t>(data, size));
  if (!recs) return 0;
  auto out = fame::Marshal(*recs);
  if (!out) return 0;
  auto back = fame::Parse(*out);
  if (!back || back->size() != recs->size()) std::abort();
  for (std::size_t i = 0; i < recs->size(); ++i) {
    if ((*back)[i].Name != (*recs)[i].Name || (*back)[i].Score != (*recs)[i].Score ||
        (*back)[i].Tail != (*recs)[i].Tail) {
      std::abort();
    }
  }
  auto top = fame::Insert(*recs, 10, fame::Record{"new", {'n', 'e', 'w', 0}, 0, {}});
  if (!top || top->size() > 10) std::abort();
  return 0;
}
