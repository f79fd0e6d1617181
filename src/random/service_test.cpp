#include "random/service.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/edition.h"

namespace vellmark::random {
namespace {

// A mission world stand-in: the game's recurrence on its own state.
struct World : random::Shared {
  MSVC gen;
  int draws = 0;
  std::uint64_t high = 0;  // bits above the 32 of the state, which the service must ignore
  explicit World(std::uint32_t state) : gen{state} {}
  std::int32_t OriginalRand() override {
    ++draws;
    return gen.Rand();
  }
  std::uint64_t RandomState() override { return high | gen.State; }
};

std::vector<std::int32_t> raws(General g, int n) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(g.Raw());
  return out;
}

std::vector<std::int32_t> raws(Stream& s, int n) {
  std::vector<std::int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(s.Raw());
  return out;
}

Launch original() {
  return {0, false, ModeOriginal, "msvc"};
}

TEST(Service, EmptyAndAbsentServices) {
  Service svc;
  EXPECT_EQ(svc.Session(), Session{});
  EXPECT_EQ(svc.Mode(), ModeDefault);
  EXPECT_FALSE(svc.Bound());
  EXPECT_EQ(SessionOf(nullptr), Session{});
  EXPECT_EQ(ModeOf(nullptr), ModeDefault);
  EXPECT_FALSE(BoundOf(nullptr));
  // Never configured: a fresh session takes the launch seed, 0.
  EXPECT_EQ(svc.Fresh(123), (Session{0, 0, 0, 0}));
}

TEST(Service, SetLaunchBeginsTheProcessSession) {
  struct Case {
    const char* name;
    Launch launch;
    bool unsupported;
    Session want;
  };
  const std::uint64_t clock = 1'700'000'000'123'456'789u;
  const std::string kes1 = base::Game("kes1").Edition().OriginalGenerator;
  const std::string kes2 = base::Game("kes2").Edition().OriginalGenerator;
  const Case cases[] = {
      {"default, clock seed", {}, false, {clock, 0, 0, 0}},
      {"default, fixed seed", {42, true, 0, ""}, false, {42, 0, 0, 0}},
      {"original on the first game",
       {42, true, ModeOriginal, kes1},
       false,
       {42, 1, ReseedValue(42, "sound-init", 0), 1}},
      {"original, clock seed",
       {0, false, ModeOriginal, "msvc"},
       false,
       {clock, 1, ReseedValue(clock, "sound-init", 0), 1}},
      {"original on the second game", {42, true, ModeOriginal, kes2}, true, {42, 0, 0, 0}},
      {"generator name is exact", {42, true, ModeOriginal, "MSVC"}, true, {42, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Service svc;
    EXPECT_EQ(svc.SetLaunch(c.launch, clock), c.unsupported) << c.name;
    EXPECT_EQ(svc.Session(), c.want) << c.name;
    EXPECT_EQ(svc.LaunchSettings().Mode, c.want.Mode) << c.name;
    EXPECT_EQ(svc.ProcessStreamSeed("x"), svc.StreamSeed("x")) << c.name;
  }
}

TEST(Service, FreshAndLoadedSessions) {
  Service def;
  def.SetLaunch({}, 5);
  def.Begin({5, 0, 0xABCD, 0});
  EXPECT_EQ(def.Fresh(77), (Session{77, 0, 0xABCD, 0}));

  Service fixed;
  fixed.SetLaunch({9, true, 0, ""}, 5);
  EXPECT_EQ(fixed.Fresh(77).Seed, 9u);

  Service orig;
  orig.SetLaunch(original(), 5);
  EXPECT_EQ(orig.Fresh(77), (Session{77, 1, ReseedValue(77, "scenario-constructor", 0), 1}));

  // A save written in the original mode: the run's mode wins.
  const Session saved{1234, 1, 0xDEAD, 6};
  EXPECT_EQ(def.Loaded(saved), (Session{1234, 0, 0xDEAD, 6}));
  EXPECT_EQ(orig.Loaded(saved), (Session{1234, 1, ReseedValue(1234, "ai-manager", 7), 8}));
}

TEST(Service, PrepareCommitCancelAndMissionStart) {
  Service svc;
  svc.SetLaunch(original(), 1000);
  const Session start = svc.Session();
  Stream& music = svc.Stream("music");

  // Mission start without a pending session reseeds the current one and its generator.
  std::uint32_t shared = svc.MissionStart();
  EXPECT_EQ(shared, ReseedValue(1000, "ai-manager", 2));
  EXPECT_EQ(svc.Session(), (Session{1000, 1, shared, 3}));
  MSVC expect{shared};
  EXPECT_EQ(music.Raw(), expect.Rand());

  Session fresh = svc.Fresh(55);
  svc.Prepare(fresh);
  EXPECT_EQ(svc.Prepared(), fresh);
  std::uint32_t pending_shared = svc.MissionStart();
  EXPECT_EQ(svc.Prepared(), (Session{55, 1, pending_shared, 3}));
  EXPECT_EQ(svc.Session().Seed, 1000u);  // the current session is untouched
  EXPECT_EQ(svc.Session().Reseeds, 3u);
  svc.Cancel();
  EXPECT_EQ(svc.Prepared(), svc.Session());

  svc.Prepare(fresh);
  svc.Commit();
  EXPECT_EQ(svc.Session(), fresh);
  svc.Commit();  // nothing pending: no change
  EXPECT_EQ(svc.Session(), fresh);
  EXPECT_NE(fresh, start);
}

TEST(Service, OwnStreamsAreSeededFromSessionAndName) {
  Service svc;
  svc.SetLaunch({}, 0);
  // Session seed 0: the stream seed is the mixed name hash.
  EXPECT_EQ(svc.StreamSeed("music"), static_cast<std::int64_t>(Mix(NameHash("music"))));
  Stream& music = svc.Stream("music");
  EXPECT_EQ(&svc.Stream("music"), &music);
  EXPECT_FALSE(music.Shared());
  EXPECT_EQ(raws(music, 5), raws(NewGeneral(Mix(NameHash("music"))), 5));

  // After Begin a stream made earlier draws as one made afresh under the new session.
  svc.Begin({31337, 0, 0, 0});
  Service other;
  other.SetLaunch({31337, true, 0, ""}, 0);
  EXPECT_EQ(raws(music, 8), raws(other.Stream("music"), 8));
  EXPECT_NE(svc.StreamSeed("music"), static_cast<std::int64_t>(Mix(NameHash("music"))));
  // The process seed keeps "town-wildlife" where the launch put it.
  EXPECT_EQ(svc.ProcessStreamSeed("town-wildlife"),
            static_cast<std::int64_t>(Mix(NameHash("town-wildlife"))));

  // Overrides replace the derived seed, now and after later sessions.
  svc.SetStreamSeed("music", -7);
  EXPECT_EQ(svc.StreamSeed("music"), -7);
  EXPECT_EQ(svc.ProcessStreamSeed("music"), -7);
  EXPECT_EQ(raws(music, 4), raws(NewGeneral(static_cast<std::uint64_t>(-7)), 4));
  svc.Begin({1, 0, 0, 0});
  EXPECT_EQ(raws(music, 4), raws(NewGeneral(static_cast<std::uint64_t>(-7)), 4));
  svc.SetStreamSeed("shop-stock", 11);
  EXPECT_EQ(raws(svc.Stream("shop-stock"), 3), raws(NewGeneral(11), 3));
}

TEST(Service, OriginalModeStreamsShareOneSequence) {
  Service svc;
  svc.SetLaunch(original(), 9);
  svc.Begin({9, ModeOriginal, 1, 0});
  Stream& gen = svc.Stream("generator");
  General own = NewGeneral(static_cast<std::uint64_t>(svc.StreamSeed("generator")));
  EXPECT_TRUE(svc.Stream("music").Shared());
  EXPECT_FALSE(gen.Shared());
  EXPECT_FALSE(svc.Stream("ambient-birds").Shared());
  EXPECT_FALSE(svc.Stream("bolt-figures").Shared());

  EXPECT_EQ(svc.Stream("music").Raw(), 41);
  EXPECT_EQ(gen.Raw(), own.Raw());  // exempt: its own generator, the shared one untouched
  EXPECT_EQ(svc.Stream("shop-stock").Raw(), 18467);
  EXPECT_EQ(svc.Stream("command-voice").Intn(1000), 6334 * 1000 / 32768);
  EXPECT_EQ(svc.SharedState(), [] {
    MSVC m{1};
    m.Rand();
    m.Rand();
    m.Rand();
    return m.State;
  }());
}

TEST(Service, SharedIntnAndScaledDrawCounts) {
  Service svc;
  svc.SetLaunch(original(), 9);
  svc.Begin({9, ModeOriginal, 1, 0});
  Stream& s = svc.Stream("music");
  EXPECT_EQ(s.Intn(1), 0);
  EXPECT_EQ(s.Intn(0), 0);
  EXPECT_EQ(s.Scaled(0), 0);
  EXPECT_EQ(s.Scaled(-4), 0);
  EXPECT_EQ(svc.SharedState(), 1u);  // none of these drew

  // Intn takes n's low 32 bits in 32-bit arithmetic: 2^32 + 1000 acts as 1000.
  EXPECT_EQ(s.Intn((std::int64_t{1} << 32) + 1000), 41 * 1000 / 32768);
  EXPECT_EQ(s.Scaled(1000), (18467 * 1000 / 32767) % 1000);

  // A shared draw of 32767 scales to 0.
  std::uint32_t inv = 214013u;
  for (int i = 0; i < 5; ++i) inv *= 2u - 214013u * inv;
  svc.Begin({9, ModeOriginal, (0x7FFF0000u - 2531011u) * inv, 0});
  EXPECT_EQ(s.Scaled(10), 0);

  // Own streams: Intn(1) consumes a draw, Scaled(0) none.
  Service own;
  own.SetLaunch({}, 3);
  Stream& o = own.Stream("music");
  General ref = NewGeneral(static_cast<std::uint64_t>(own.StreamSeed("music")));
  EXPECT_EQ(o.Intn(1), 0);
  ref.Raw();
  EXPECT_EQ(o.Scaled(0), 0);
  EXPECT_EQ(o.Raw(), ref.Raw());
  EXPECT_EQ(o.Scaled(6), ref.Intn(6));
}

TEST(Service, HolderHandOver) {
  Service svc;
  svc.SetLaunch(original(), 9);
  svc.Begin({9, ModeOriginal, 1, 0});
  std::shared_ptr<World> live;
  svc.Track([&]() -> std::shared_ptr<random::Shared> { return live; });
  Stream& music = svc.Stream("music");
  EXPECT_FALSE(svc.Bound());

  // A new world starts from its own state; the service pushes nothing into it.
  live = std::make_shared<World>(1000);
  live->high = std::uint64_t{0xFF} << 40;
  EXPECT_TRUE(svc.Bound());
  EXPECT_EQ(svc.SharedState(), 1000u);
  MSVC ref{1000};
  EXPECT_EQ(music.Raw(), ref.Rand());
  EXPECT_EQ(music.Raw(), ref.Rand());
  EXPECT_EQ(live->draws, 2);
  EXPECT_EQ(svc.Session().Shared, ref.State);

  // The mission ends and its world goes away: the service takes the state back from it.
  live.reset();
  EXPECT_EQ(svc.SharedState(), ref.State);
  EXPECT_FALSE(svc.Bound());
  EXPECT_EQ(music.Raw(), ref.Rand());
}

TEST(Service, HolderOfAnEndedSessionIsIgnored) {
  Service svc;
  svc.SetLaunch(original(), 9);
  auto world = std::make_shared<World>(5000);
  std::shared_ptr<World> live = world;
  svc.Track([&]() -> std::shared_ptr<random::Shared> { return live; });
  EXPECT_TRUE(svc.Bound());
  EXPECT_EQ(svc.Stream("music").Raw(), MSVC{5000}.Rand());

  // A new session begins while the old mission's world is still there: it is stale.
  svc.Begin({9, ModeOriginal, 1, 0});
  EXPECT_FALSE(svc.Bound());
  EXPECT_EQ(svc.Stream("music").Raw(), 41);
  EXPECT_EQ(world->draws, 1);
  // It stays stale when yet another session begins before it goes.
  svc.Begin({9, ModeOriginal, 1, 0});
  EXPECT_FALSE(svc.Bound());
  EXPECT_EQ(svc.Stream("music").Raw(), 41);
  EXPECT_EQ(world->draws, 1);

  // A different world is bound again; when it goes its state is taken back.
  live = std::make_shared<World>(77);
  EXPECT_TRUE(svc.Bound());
  EXPECT_EQ(svc.Stream("music").Raw(), MSVC{77}.Rand());
  std::uint32_t left = live->gen.State;
  live = nullptr;
  EXPECT_EQ(svc.SharedState(), left);
}

}  // namespace
}  // namespace vellmark::random
