#include "bytesio/bytesio.h"

#include <gtest/gtest.h>

namespace vellmark::bytesio {
namespace {

TEST(Bytesio, ReaderStopsAtTheEndWithoutMoving) {
  const Bytes data{0x26, 0x59, 0x41, 0x31, 0xFF, 0xFF};
  Reader r(data);
  std::uint32_t sig = 0;
  ASSERT_TRUE(r.u32(sig));
  EXPECT_EQ(sig, 0x31415926u);
  std::uint32_t more = 0;
  EXPECT_FALSE(r.u32(more));
  EXPECT_EQ(r.pos(), 4u);
  std::int16_t neg = 0;
  ASSERT_TRUE(r.i16(neg));
  EXPECT_EQ(neg, -1);
  EXPECT_TRUE(r.atEnd());
  EXPECT_FALSE(r.skip(1));
  EXPECT_FALSE(r.seek(7));
}

TEST(Bytesio, FitsNeverOverflows) {
  EXPECT_TRUE(fits(10, 10, 0));
  EXPECT_FALSE(fits(10, 11, 0));
  EXPECT_FALSE(fits(10, 2, UINT64_MAX));
}

TEST(Bytesio, WriterRoundTrip) {
  Writer w;
  w.u32(0xDEADBEEF);
  w.i16(-2);
  w.f64(0.5);
  w.bytes("ab");
  w.putU16At(4, 0x1234);
  Reader r(w.data());
  std::uint32_t a;
  std::uint16_t b;
  double c;
  ASSERT_TRUE(r.u32(a) && r.u16(b) && r.f64(c));
  EXPECT_EQ(a, 0xDEADBEEFu);
  EXPECT_EQ(b, 0x1234);
  EXPECT_EQ(c, 0.5);
  EXPECT_EQ(r.remaining(), 2u);
}

}  // namespace
}  // namespace vellmark::bytesio
