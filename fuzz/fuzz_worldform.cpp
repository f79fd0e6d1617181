// The world's byte form on arbitrary bytes: the decoder refuses or builds a world, and a world it
// builds writes a form that decodes again and writes the same bytes a second time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "sim/byteform.h"

namespace {

using namespace vellmark;

[[noreturn]] void fail(const char* what, const Error* err) {
  std::fprintf(stderr, "fuzz_worldform: %s%s%s\n", what, err ? ": " : "",
               err ? err->message().c_str() : "");
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> form(data, size);
  (void)sim::CheckSaveForm(form);
  sim::World w;
  if (!sim::UnmarshalBinary(w, form)) return 0;
  (void)sim::Hash(w);
  auto first = sim::MarshalBinary(w);
  // A decoded world may still fail a check that only the writer runs; it must say so in words.
  if (!first) return 0;
  sim::World again;
  if (auto st = sim::UnmarshalBinary(again, *first); !st) {
    fail("a written form does not decode", &st.error());
  }
  auto second = sim::MarshalBinary(again);
  if (!second) fail("a decoded written form does not write", &second.error());
  if (*second != *first) fail("a written form does not write back the same bytes", nullptr);
  return 0;
}
