#include "formats/zch/zch.h"

#include <bit>

#include "bytesio/bytesio.h"
#include "formats/zch/efield.h"
#include "formats/zch/errors.h"

namespace vellmark::zch {

namespace {

constexpr std::size_t HeaderSize = 16;

struct Header {
  std::uint32_t tag = 0;
  std::uint32_t length = 0;
  std::uint16_t key = 0;
  std::uint32_t checksum = 0;
};

// The 16-byte section header at the reader's position.
Result<Header> readHeader(bytesio::Reader& r) {
  Header h;
  std::uint16_t unused = 0;
  if (!r.can(HeaderSize)) return errs::fail(badSection());
  r.u32(h.tag);
  r.u32(h.length);
  r.u16(unused);
  r.u16(h.key);
  r.u32(h.checksum);
  return h;
}

// The plain body of a scrambled section whose header was just read.
Result<Bytes> readBody(bytesio::Reader& r, const Header& h) {
  ByteSpan body;
  if (h.length > MaxBody || !r.bytes(h.length, body)) return errs::fail(badSection());
  Bytes plain(body.begin(), body.end());
  Descramble(plain, h.key);
  if (Checksum(plain) != h.checksum) return errs::fail(badSection());
  return plain;
}

// A name up to its first zero byte.
std::string cutName(ByteSpan field) {
  std::string_view s = bytesio::asText(field);
  return std::string(s.substr(0, s.find('\0')));
}

Status decodeA(ByteSpan plain, Hero& hero) {
  if (plain.size() != SizeA) return errs::fail(badSection());
  hero.Word0 = bytesio::le32(plain.data());
  hero.Word1 = bytesio::le32(plain.data() + 4);
  hero.Word2 = bytesio::le32(plain.data() + 8);
  hero.Name = cutName(plain.subspan(12, 32));
  for (std::size_t i = 0; i < 8; ++i) hero.Tail[i] = plain[44 + i];
  return {};
}

// Section E: fields are walked by the key's pad bits; the length word is not trusted.
Result<ERecord> readE(bytesio::Reader& r, const Header& h) {
  std::array<std::uint32_t, 16> p{};
  for (int k = 0; k < 16; ++k) {
    if (h.key >> ePadBit(k) & 1u) {
      if (!r.skip(1)) return errs::fail(badSection());
    }
    std::uint32_t s = 0;
    if (eSize(k) == 1) {
      std::uint8_t b = 0;
      if (!r.u8(b)) return errs::fail(badSection());
      s = b;
    } else if (!r.u32(s)) {
      return errs::fail(badSection());
    }
    p[static_cast<std::size_t>(k)] = eValue(k, s, p);
  }
  ERecord e = eOf(p);
  if (Checksum(ePlain(e)) != h.checksum) return errs::fail(badSection());
  return e;
}

Status checkMagic(ByteSpan data) {
  if (data.size() <= 3 || bytesio::le32(data.data()) != Magic) {
    return errs::fail(notCharacterFile());
  }
  return {};
}

void appendHeader(bytesio::Writer& w, std::uint32_t tag, std::uint32_t length, std::uint16_t key,
                  std::uint32_t checksum) {
  w.u32(tag);
  w.u32(length);
  w.u16(0);
  w.u16(key);
  w.u32(checksum);
}

// A scrambled section. A body the reader would refuse is refused here too, so that every
// file written can be read back.
Status appendSection(bytesio::Writer& w, std::uint32_t tag, ByteSpan plain) {
  if (plain.size() > MaxBody) return errs::fail(badSection());
  std::uint16_t key = sectionKey(plain);
  appendHeader(w, tag, static_cast<std::uint32_t>(plain.size()), key, Checksum(plain));
  Bytes body(plain.begin(), plain.end());
  Descramble(body, key);
  w.bytes(body);
  return {};
}

Result<Bytes> writeA(const Hero& hero) {
  if (hero.Name.size() >= 32 || hero.Name.find('\0') != std::string::npos) {
    return errs::fail(nameTooLong());
  }
  bytesio::Writer w(SizeA);
  w.u32(hero.Word0);
  w.u32(hero.Word1);
  w.u32(hero.Word2);
  w.bytes(hero.Name);
  w.zeros(32 - hero.Name.size());
  w.bytes(hero.Tail);
  return w.take();
}

void appendE(bytesio::Writer& w, const ERecord& e) {
  std::array<std::uint8_t, SizeE> img = ePlain(e);
  std::uint32_t sum = Checksum(img);
  auto key = static_cast<std::uint16_t>(sum & 0x7FFFu);
  // The length word is 52 plus the key's set bits, as the game's writer fills it; with key
  // bit 13 set the body is one byte longer than that. Readers walk the body by the key.
  appendHeader(w, TagE, static_cast<std::uint32_t>(SizeE + std::popcount(key)), key, sum);
  std::array<std::uint32_t, 16> p = e.fields();
  for (int k = 0; k < 16; ++k) {
    if (key >> ePadBit(k) & 1u) w.u8(0);
    std::uint32_t s = eStored(k, p[static_cast<std::size_t>(k)], p);
    if (eSize(k) == 1) {
      w.u8(static_cast<std::uint8_t>(s));
    } else {
      w.u32(s);
    }
  }
}

}  // namespace

Result<Hero> Read(ByteSpan data) {
  VM_CHECK(checkMagic(data));
  Hero hero;
  bool have_a = false;
  bool have_e = false;
  bytesio::Reader r(data, 4);
  while (!r.atEnd()) {
    VM_TRY(Header h, readHeader(r));
    if (h.tag == TagE) {
      VM_TRY(hero.E, readE(r, h));
      have_e = true;
      continue;
    }
    VM_TRY(Bytes plain, readBody(r, h));
    switch (h.tag) {
      case TagA:
        VM_CHECK(decodeA(plain, hero));
        have_a = true;
        break;
      case TagPacked: {
        VM_TRY(hero.Packed, runDecode(plain));
        break;
      }
      case Tag40:
        hero.Block40 = std::move(plain);
        break;
      case TagDE:
        hero.BlockDE = std::move(plain);
        break;
      case Tag3A:
        hero.Block3A = std::move(plain);
        break;
      default:
        return errs::fail(unknownTag());
    }
  }
  if (!have_a || !have_e) return errs::fail(missingAE());
  return hero;
}

Result<Identity> ReadIdentity(ByteSpan data) {
  VM_CHECK(checkMagic(data));
  bytesio::Reader r(data, 4);
  if (!r.can(HeaderSize) || bytesio::le32(data.data() + 4) != TagA) {
    return errs::fail(firstNotA());
  }
  VM_TRY(Header h, readHeader(r));
  VM_TRY(Bytes plain, readBody(r, h));
  Hero hero;
  VM_CHECK(decodeA(plain, hero));
  return Identity{hero.Word0, hero.Word1, std::move(hero.Name)};
}

Result<Bytes> Write(const Hero& hero) {
  VM_TRY(Bytes a, writeA(hero));
  bytesio::Writer w;
  w.u32(Magic);
  VM_CHECK(appendSection(w, TagA, a));
  if (hero.Packed) {
    if (hero.Packed->size() > MaxBody) return errs::fail(badSection());
    VM_CHECK(appendSection(w, TagPacked, runEncode(*hero.Packed)));
  }
  if (hero.Block40) VM_CHECK(appendSection(w, Tag40, *hero.Block40));
  if (hero.BlockDE) VM_CHECK(appendSection(w, TagDE, *hero.BlockDE));
  appendE(w, hero.E);
  if (hero.Block3A) VM_CHECK(appendSection(w, Tag3A, *hero.Block3A));
  return w.take();
}

}  // namespace vellmark::zch
