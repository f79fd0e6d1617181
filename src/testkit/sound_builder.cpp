#include "testkit/sound_builder.h"

namespace vellmark::testkit {

namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> pcmWAV(std::uint32_t rate, std::uint16_t channels,
                                 std::span<const std::int16_t> samples) {
  const std::uint32_t dataSize = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F'};
  put32(b, 4 + 8 + 16 + 8 + dataSize);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(b, 16);
  put16(b, 1);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * 2);
  put16(b, static_cast<std::uint32_t>(channels * 2));
  put16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  put32(b, dataSize);
  for (std::int16_t s : samples) put16(b, static_cast<std::uint16_t>(s));
  return b;
}

std::vector<std::uint8_t> sfxRegistry(const std::vector<SfxKey>& keys,
                                      const std::vector<RegNode>& others) {
  std::vector<RegNode> values;
  for (const SfxKey& k : keys) values.push_back(RegNode::str(k.name, k.file));
  std::vector<RegNode> root = others;
  root.push_back(RegNode::section("Sfx", std::move(values)));
  return buildReg(root);
}

std::vector<std::uint8_t> sfxArchive(std::vector<std::uint8_t> registry,
                                     const std::vector<ResFile>& files) {
  std::vector<ResFile> all{{"sfx.reg", std::move(registry)}};
  all.insert(all.end(), files.begin(), files.end());
  return resArchive(all);
}

}  // namespace vellmark::testkit
