// Character files of the second game built from fuzzed fields, so that magic, lengths, keys
// and checksums are right and the section decoders see the fuzzed content. Either a hero goes
// through the writer and must read back as itself, or sections with fuzzed tags and plain
// bodies are scrambled and summed as the format wants and handed to the reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "formats/zch/zch.h"
#include "testkit/chr_builder.h"

namespace {

using namespace vellmark;

void check(bool ok) {
  if (!ok) std::abort();
}

std::optional<zch::Bytes> block(FuzzedDataProvider& p) {
  if (!p.ConsumeBool()) return std::nullopt;
  return p.ConsumeBytes<std::uint8_t>(p.ConsumeIntegralInRange<std::size_t>(0, 600));
}

std::array<std::uint32_t, 16> fields(FuzzedDataProvider& p) {
  std::array<std::uint32_t, 16> f{};
  for (std::uint32_t& v : f) v = p.ConsumeIntegral<std::uint32_t>();
  return f;
}

void throughTheWriter(FuzzedDataProvider& p) {
  zch::Hero hero;
  hero.Word0 = p.ConsumeIntegral<std::uint32_t>();
  hero.Word1 = p.ConsumeIntegral<std::uint32_t>();
  hero.Word2 = p.ConsumeIntegral<std::uint32_t>();
  hero.Name = p.ConsumeRandomLengthString(40);
  for (std::uint8_t& b : hero.Tail) b = p.ConsumeIntegral<std::uint8_t>();
  hero.Packed = block(p);
  hero.Block40 = block(p);
  hero.BlockDE = block(p);
  hero.E = zch::eOf(fields(p));
  hero.Block3A = block(p);
  auto out = zch::Write(hero);
  const bool writable = hero.Name.size() < 32 && hero.Name.find('\0') == std::string::npos;
  check(out.has_value() == writable);
  if (!out) return;
  auto back = zch::Read(*out);
  check(back.has_value() && *back == hero);
  auto id = zch::ReadIdentity(*out);
  check(id.has_value() && id->Name == hero.Name && id->Word0 == hero.Word0);
}

void fromSections(FuzzedDataProvider& p) {
  static constexpr std::uint32_t kTags[] = {zch::TagA,  zch::TagPacked, zch::Tag40,
                                            zch::TagDE, zch::Tag3A,     zch::TagE};
  testkit::ChrBytes file = {0x89, 0x79, 0x50, 0x04};
  const int n = p.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < n; ++i) {
    const std::uint32_t tag =
        p.ConsumeBool() ? p.PickValueInArray(kTags) : p.ConsumeIntegral<std::uint32_t>();
    testkit::ChrBytes section;
    if (tag == zch::TagE) {
      std::optional<std::uint16_t> key;
      if (p.ConsumeBool()) key = p.ConsumeIntegral<std::uint16_t>();
      std::optional<std::uint32_t> length;
      if (p.ConsumeBool()) length = p.ConsumeIntegralInRange<std::uint32_t>(0, 80);
      section = testkit::zchSectionE(fields(p), key, length);
    } else if (tag == zch::TagA && p.ConsumeBool()) {
      std::array<std::uint8_t, 8> tail{};
      for (std::uint8_t& b : tail) b = p.ConsumeIntegral<std::uint8_t>();
      section = testkit::zchSectionA(p.ConsumeIntegral<std::uint32_t>(), 0, 0,
                                     p.ConsumeRandomLengthString(32), tail);
    } else {
      const auto plain =
          p.ConsumeBytes<std::uint8_t>(p.ConsumeIntegralInRange<std::size_t>(0, 700));
      std::optional<std::uint16_t> key;
      if (p.ConsumeBool()) key = p.ConsumeIntegral<std::uint16_t>();
      section = testkit::zchSection(tag, plain, key);
    }
    file.insert(file.end(), section.begin(), section.end());
  }
  // Whatever is left trails the sections.
  const auto rest = p.ConsumeRemainingBytes<std::uint8_t>();
  file.insert(file.end(), rest.begin(), rest.end());

  (void)zch::ReadIdentity(file);
  auto hero = zch::Read(file);
  if (!hero) return;
  auto out = zch::Write(*hero);
  if (!out) return;
  auto back = zch::Read(*out);
  check(back.has_value() && *back == *hero);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider p(data, size);
  if (p.ConsumeBool()) {
    throughTheWriter(p);
  } else {
    fromSections(p);
  }
  return 0;
}
