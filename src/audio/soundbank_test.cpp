#include "audio/soundbank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "testkit/sound_builder.h"
#include "testkit/tempdir.h"

namespace vellmark::audio {
namespace {

using testkit::RegNode;

std::vector<std::int16_t> tone(std::int16_t base, int n) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<std::int16_t>(base + i));
  return v;
}

struct SoundInstall {
  testkit::TempDir dir;
  std::string root;

  explicit SoundInstall(std::string archiveName = "SFX.RES") {
    auto click = tone(100, 4);
    auto orc = tone(-50, 3);
    auto reg = testkit::sfxRegistry(
        {
            {"SFX12", "ui\\Click"},
            {"sfx5", "units/old"},
            {"sfx+5", "units\\orc"},  // the later key of slot 5 wins
            {"sfx0", "ui/click"},
            {"sfx", "ui/click"},
            {"sfx-3", "ui/click"},
            {"sfxA", "ui/click"},
            {"sfx7", ""},
            {"sfx20", "missing/gone"},
            {"sfx21", "broken/notwav"},
        },
        {RegNode::section("Other", {RegNode::str("sfx1", "ui/click")})});
    dir.write("game/" + archiveName,
              testkit::sfxArchive(reg, {
                                           {"UI/CLICK.WAV", testkit::pcmWAV(22050, 1, click)},
                                           {"units/orc.wav", testkit::pcmWAV(11025, 1, orc)},
                                           {"broken/notwav.wav", testkit::bytesOf("not a wave")},
                                       }));
    root = dir / "game";
  }
};

TEST(SoundBank, SlotsFromTheRegistry) {
  SoundInstall in;
  SoundBank bank = OpenSounds(in.root);
  ASSERT_TRUE(bank);
  std::map<std::int64_t, std::string> want = {{5, "units/orc.wav"},
                                              {12, "ui/Click.wav"},
                                              {20, "missing/gone.wav"},
                                              {21, "broken/notwav.wav"}};
  EXPECT_EQ(*bank.entries(), want);

  SamplePtr click = bank.Sample(12);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->Rate, kSoundRate);
  EXPECT_EQ(click->PCM, tone(100, 4));
  EXPECT_EQ(bank.Sample(12), click) << "cached";

  SamplePtr orc = bank.Sample(5);
  ASSERT_NE(orc, nullptr);
  EXPECT_EQ(orc->PCM, (std::vector<std::int16_t>{-50, -50, -49, -49, -48, -48}));

  for (std::int64_t slot : {0, 1, 7, 20, 21, 99}) EXPECT_EQ(bank.Sample(slot), nullptr) << slot;
  ASSERT_NE(bank.decode(12), nullptr);
  EXPECT_NE(bank.decode(12), click) << "decode does not use the cache";
}

TEST(SoundBank, MissesAreCachedAndNotReadAgain) {
  SoundInstall in;
  SoundBank bank = OpenSounds(in.root);
  ASSERT_TRUE(bank);
  std::atomic<int> reads{0};
  bank.src()->Overlay("sfx/missing/gone.wav", [&reads]() -> Result<vfs::Bytes> {
    ++reads;
    return errs::fail(errs::pathError("open", "sfx/missing/gone.wav", errs::ErrNotExist));
  });
  EXPECT_EQ(bank.Sample(20), nullptr);
  EXPECT_EQ(bank.Sample(20), nullptr);
  EXPECT_EQ(reads.load(), 1);
  EXPECT_EQ(bank.NamedSample("Missing\\Gone.wav"), nullptr);
  EXPECT_EQ(bank.VoiceSample("missing/gone.wav"), nullptr);
  EXPECT_EQ(reads.load(), 2) << "the name cache is its own";
}

TEST(SoundBank, ByName) {
  SoundInstall in;
  SoundBank bank = OpenSounds(in.root);
  ASSERT_TRUE(bank);
  SamplePtr a = bank.NamedSample("UI\\Click.WAV");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->PCM, tone(100, 4));
  EXPECT_EQ(bank.VoiceSample("ui/click.wav"), a) << "one cached sample for both spellings";

  EXPECT_TRUE(bank.holdsNamed("broken/notwav.wav"));
  EXPECT_EQ(bank.NamedSample("broken/notwav.wav"), nullptr);
  EXPECT_TRUE(bank.holdsNamed("Units\\ORC.wav"));
  EXPECT_FALSE(bank.holdsNamed("units/none.wav"));
}

TEST(SoundBank, AbsentBank) {
  testkit::TempDir dir;
  dir.mkdir("empty");
  dir.write("noreg/sfx.res",
            testkit::resArchive({{"ui/click.wav", testkit::pcmWAV(22050, 1, tone(1, 2))}}));
  dir.write("badreg/sfx.res", testkit::resArchive({{"sfx.reg", testkit::bytesOf("garbage")}}));
  dir.write("badres/sfx.res", "not an archive");
  for (const char* root : {"empty", "noreg", "badreg", "badres", "nowhere"}) {
    SoundBank bank = OpenSounds(dir / root);
    EXPECT_FALSE(bank) << root;
    EXPECT_EQ(bank.Sample(1), nullptr);
    EXPECT_EQ(bank.NamedSample("ui/click.wav"), nullptr);
    EXPECT_FALSE(bank.holdsNamed("ui/click.wav"));
    EXPECT_EQ(bank.src(), nullptr);
  }
  // A registry without the section still gives a bank; names work, slots do not.
  dir.write("nosection/sfx.res",
            testkit::sfxArchive(testkit::buildReg({RegNode::section("Other", {})}),
                                {{"ui/click.wav", testkit::pcmWAV(22050, 1, tone(1, 2))}}));
  SoundBank bare = OpenSounds(dir / "nosection");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare.entries()->empty());
  EXPECT_NE(bare.NamedSample("ui/click.wav"), nullptr);
}

TEST(SfxSlotID, Keys) {
  struct Case {
    const char* key;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"sfx1", 1},
      {"SFX12", 12},
      {"SfX007", 7},
      {"sfx+5", 5},
      {"sfx0", std::nullopt},
      {"sfx", std::nullopt},
      {"sfx-3", std::nullopt},
      {"sfxA", std::nullopt},
      {"sfx1a", std::nullopt},
      {"sfx+", std::nullopt},
      {"sfx++5", std::nullopt},
      {"snd5", std::nullopt},
      {"sfx 5", std::nullopt},
      {"sfx99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(sfxSlotID(c.key), c.want) << c.key;
}

TEST(RegSection, FirstTopLevelSectionWithoutRegardToCase) {
  auto bytes = testkit::buildReg({RegNode::str("sfx", "a value, not a section"),
                                  RegNode::section("SFX", {RegNode::str("sfx1", "first")}),
                                  RegNode::section("sfx", {RegNode::str("sfx1", "second")})});
  auto r = reg::Parse(bytes);
  ASSERT_TRUE(r) << r.error().message();
  const reg::Node* s = regSection(*r, "Sfx");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Name, "SFX");
  EXPECT_EQ(regSection(*r, "Other"), nullptr);
  auto table = sfxSlotTable(*r);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->at(1), "first.wav");
}

}  // namespace
}  // namespace vellmark::audio
