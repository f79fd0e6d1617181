// Checksums, scrambling and the run-length coding of the packed block.
#include "bytesio/bytesio.h"
#include "formats/zch/errors.h"
#include "formats/zch/zch.h"

namespace vellmark::zch {

std::uint32_t Checksum(ByteSpan plain) {
  std::uint32_t c = 0;
  for (std::uint8_t b : plain) c = b + 2u * c;
  return c;
}

std::uint16_t sectionKey(ByteSpan plain) {
  return static_cast<std::uint16_t>(Checksum(plain) & 0x7FFFu);
}

void Descramble(std::span<std::uint8_t> body, std::uint16_t key) {
  std::uint32_t reg = key * 0x10001u;
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] ^= static_cast<std::uint8_t>(reg >> 16);
    reg <<= 1;
    if ((i + 1) % 16 == 0) reg |= key;
  }
}

Result<Bytes> runDecode(ByteSpan plain) {
  bytesio::Reader r(plain);
  std::uint32_t n = 0;
  if (!r.u32(n) || n > MaxBody) return errs::fail(badSection());
  Bytes out;
  out.reserve(n);
  while (!r.atEnd()) {
    std::uint8_t code = 0;
    r.u8(code);
    if (code & 0x80) {
      std::uint8_t value = 0;
      std::size_t count = code & 0x7Fu;
      if (!r.u8(value) || out.size() + count > n) return errs::fail(badSection());
      out.insert(out.end(), count, value);
    } else {
      bytesio::ByteSpan lit;
      if (!r.bytes(code, lit) || out.size() + lit.size() > n) return errs::fail(badSection());
      out.insert(out.end(), lit.begin(), lit.end());
    }
  }
  if (out.size() != n) return errs::fail(badSection());
  return out;
}

namespace {

// Length of the run of bytes equal to block[i], at most 127.
std::size_t runAt(ByteSpan block, std::size_t i) {
  std::size_t j = i + 1;
  while (j < block.size() && j - i < 127 && block[j] == block[i]) ++j;
  return j - i;
}

}  // namespace

Bytes runEncode(ByteSpan block) {
  bytesio::Writer w(block.size() + block.size() / 127 + 8);
  w.u32(static_cast<std::uint32_t>(block.size()));
  std::size_t i = 0;
  while (i < block.size()) {
    std::size_t run = runAt(block, i);
    if (run >= 2) {
      w.u8(static_cast<std::uint8_t>(0x80 | run));
      w.u8(block[i]);
      i += run;
      continue;
    }
    std::size_t j = i + 1;
    while (j < block.size() && j - i < 127 && runAt(block, j) < 2) ++j;
    w.u8(static_cast<std::uint8_t>(j - i));
    w.bytes(block.subspan(i, j - i));
    i = j;
  }
  return w.take();
}

}  // namespace vellmark::zch
