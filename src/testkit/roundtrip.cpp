#include "testkit/roundtrip.h"

#include "sim/byteform.h"

namespace vellmark::testkit {

std::string roundTripFault(const sim::World& w) {
  auto form = sim::MarshalBinary(w);
  if (!form) return "write: " + form.error().message();
  sim::World back = w;
  if (auto st = sim::UnmarshalBinary(back, *form); !st) return "read: " + st.error().message();
  auto again = sim::MarshalBinary(back);
  if (!again) return "write again: " + again.error().message();
  if (*again != *form) return "the form read back writes other bytes";
  return {};
}

}  // namespace vellmark::testkit
