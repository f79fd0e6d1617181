#include "sim/draws.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sim/world.h"

namespace vellmark::sim {
namespace {

// The game's recurrence written out plainly, as an oracle.
std::uint32_t oracleStep(std::uint64_t s) {
  return static_cast<std::uint32_t>((s * 214013 + 2531011) % 4294967296ULL);
}

TEST(RngTest, GameModeSequenceAndState) {
  Rng g{.state = 0, .original = true};
  EXPECT_EQ(g.raw(), 38);
  EXPECT_EQ(g.state, 2531011u);

  // Bounded draws: 0 draws nothing; others advance once and scale in signed 32 bits.
  Rng h{.state = 0, .original = true};
  std::vector<std::int32_t> got;
  for (std::int32_t n : {9, 0, 100, -5, 32767}) got.push_back(h.uniform(n));
  EXPECT_EQ(got, (std::vector<std::int32_t>{0, 0, 23, -2, 2437}));
  std::uint64_t s = 0;
  for (int i = 0; i < 4; ++i) s = oracleStep(s);
  EXPECT_EQ(h.state, s);
  EXPECT_EQ(h.state, 159719620u);
}

TEST(RngTest, GameModeZeroBoundKeepsStateSplitMixAdvances) {
  Rng g{.state = 12345, .original = true};
  EXPECT_EQ(g.uniform(0), 0);
  EXPECT_EQ(g.state, 12345u);
  Rng m{.state = 0, .original = false};
  EXPECT_EQ(m.uniform(0), 0);
  EXPECT_EQ(m.state, 0x9E3779B97F4A7C15ULL);
  EXPECT_EQ(m.uniform(-4), 0);
  EXPECT_EQ(m.state, 0x3C6EF372FE94F82AULL);
}

TEST(RngTest, SplitMixSequence) {
  // SplitMix64 from 0: outputs 0xE220A8397B1DCDAF, 0x6E789E6AA1B965F4, 0x06C45D188009454F.
  Rng raw{.state = 0};
  EXPECT_EQ(raw.raw(), 28944);
  EXPECT_EQ(raw.raw(), 14140);
  EXPECT_EQ(raw.raw(), 866);
  EXPECT_EQ(raw.state, 0xDAA66D2C7DDF743FULL);
  // uniform scales by multiplication: the high word of z * (n + 1).
  Rng u{.state = 0};
  EXPECT_EQ(u.uniform(9), 8);
  EXPECT_EQ(u.uniform(9), 4);
  EXPECT_EQ(u.uniform(9), 0);
}

TEST(RngTest, GameModeNeverExceedsTheBound) {
  Rng g{.state = 0x7FFF0000u, .original = true};
  for (std::int32_t n = 0; n <= 65537; ++n) {
    const std::int32_t v = g.uniform(n);
    ASSERT_GE(v, 0) << n;
    ASSERT_LE(v, n) << n;
  }
}

TEST(RngTest, SetKeepsThirtyTwoBitsInGameMode) {
  Rng g;
  g.set(random::ModeOriginal, (1ULL << 32) + 5);
  EXPECT_TRUE(g.original);
  EXPECT_EQ(g.state, 5u);
  EXPECT_EQ(g.mode(), random::ModeOriginal);
  g.set(random::ModeDefault, (1ULL << 32) + 5);
  EXPECT_FALSE(g.original);
  EXPECT_EQ(g.state, (1ULL << 32) + 5);
  g.set(7, 9);  // any mode but 1 is SplitMix
  EXPECT_FALSE(g.original);
}

class FixedSource : public DrawSource {
 public:
  std::int32_t uniform(std::int32_t n) override { return n / 2; }
};

TEST(RngTest, ScriptedSourceAnswersAndLeavesTheState) {
  FixedSource src;
  Rng g{.state = 77, .original = true, .scripted = &src};
  EXPECT_EQ(g.uniform(10), 5);
  EXPECT_EQ(g.state, 77u);
}

TEST(DrawsTest, UptoNonPositiveNeverAdvances) {
  for (Draws d : {Draws::Game(99), Draws::SplitMix(99)}) {
    const auto before = d.State();
    EXPECT_EQ(d.Upto(-3), 0);
    EXPECT_EQ(d.Upto(0), 0);
    EXPECT_EQ(d.State(), before);
  }
}

TEST(DrawsTest, UptoSequences) {
  Draws game = Draws::Game(0);
  EXPECT_TRUE(game.Original());
  EXPECT_EQ(game.Upto(9), 0);  // raw 38
  EXPECT_EQ(game.State(), 2531011u);

  // SplitMix takes the output modulo n + 1, unlike the world's uniform.
  Draws mix = Draws::SplitMix(0);
  EXPECT_FALSE(mix.Original());
  std::array<std::int32_t, 3> got{mix.Upto(9), mix.Upto(9), mix.Upto(9)};
  EXPECT_EQ(got, (std::array<std::int32_t, 3>{5, 0, 9}));

  Draws start = Draws::SplitMix(Draws::kMissionStart);
  EXPECT_EQ(Draws::kMissionStart, 0x6D69737374617274ULL);
  EXPECT_EQ(start.Upto(6), 2);  // 0xE2CAD49B9039D607 mod 7
}

TEST(HashTest, FNV1a) {
  EXPECT_EQ(fnv1a({}), 0xCBF29CE484222325ULL);
  const std::uint8_t a[] = {'a'};
  EXPECT_EQ(fnv1a(a), 0xAF63DC4C8601EC8CULL);
  const std::uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(fnv1a(foobar), 0x85944171F73967E8ULL);
}

TEST(HashTest, BufferPoolHandsBackClearedBuffers) {
  auto buf = takeHashBuffer();
  buf->assign(100, 7);
  const auto* where = buf.get();
  returnHashBuffer(std::move(buf));
  auto again = takeHashBuffer();
  EXPECT_EQ(again.get(), where);
  EXPECT_TRUE(again->empty());
  returnHashBuffer(std::move(again));
}

TEST(WorldRandomTest, TheWorldServesAsTheSharedGenerator) {
  World w;
  SetRandom(w, random::ModeOriginal, (1ULL << 32) + 0);
  EXPECT_EQ(RandomMode(w), random::ModeOriginal);
  EXPECT_EQ(RandomState(w), 0u);
  WorldShared shared(w);
  random::Shared& holder = shared;
  EXPECT_EQ(holder.OriginalRand(), 38);
  EXPECT_EQ(holder.RandomState(), 2531011u);
  EXPECT_EQ(OriginalRand(w), random::MSVC{2531011u}.Rand());
  SetLoadedRecord(w, 2);
  EXPECT_EQ(LoadedRecordOf(w), 2);
}

}  // namespace
}  // namespace vellmark::sim
