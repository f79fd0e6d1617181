#include "audio/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vellmark::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void chunk(Bytes& b, std::string_view id, const Bytes& body, bool pad = true) {
  b.insert(b.end(), id.begin(), id.end());
  put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (pad && body.size() % 2 == 1) b.push_back(0);
}
Bytes fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes f;
  put16(f, tag);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, static_cast<std::uint16_t>(channels * bits / 8));
  put16(f, bits);
  return f;
}
Bytes samples16(std::vector<std::int16_t> v) {
  Bytes b;
  for (std::int16_t s : v) put16(b, static_cast<std::uint16_t>(s));
  return b;
}
Bytes riff(const std::vector<std::pair<std::string, Bytes>>& chunks, std::uint32_t size = 0) {
  Bytes b = {'R', 'I', 'F', 'F'};
  put32(b, size);  // never read
  b.insert(b.end(), {'W', 'A', 'V', 'E'});
  for (const auto& [id, body] : chunks) chunk(b, id, body);
  return b;
}

TEST(DecodeWAV, PCMForms) {
  struct Case {
    std::string name;
    Bytes file;
    int target;
    std::vector<std::int16_t> want;
  } cases[] = {
      {"mono 16-bit, same rate",
       riff({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", samples16({1, -2, 32767, -32768})}}),
       22050,
       {1, -2, 32767, -32768}},
      {"8-bit",
       riff({{"fmt ", fmtBody(1, 1, 22050, 8)}, {"data", {0x80, 0x00, 0xFF, 0x81}}}),
       22050,
       {0, -32768, 32512, 256}},
      {"stereo mix truncates toward zero",
       riff({{"fmt ", fmtBody(1, 2, 22050, 16)}, {"data", samples16({32767, 32766, -3, 0, 5, 6})}}),
       22050,
       {32766, -1, 5}},
      {"half the target rate repeats each frame",
       riff({{"fmt ", fmtBody(1, 1, 11025, 16)}, {"data", samples16({1, 2, 3})}}),
       22050,
       {1, 1, 2, 2, 3, 3}},
      {"twice the target rate keeps every other frame",
       riff({{"fmt ", fmtBody(1, 1, 44100, 16)}, {"data", samples16({0, 1, 2, 3, 4})}}),
       22050,
       {0, 2}},
      {"trailing partial frame ignored",
       riff({{"fmt ", fmtBody(1, 2, 22050, 16)}, {"data", Bytes{1, 0, 3, 0, 9, 9, 9}}}),
       22050,
       {2}},
      {"data before fmt, unknown chunk, later data wins",
       riff({{"data", samples16({7})},
             {"LIST", Bytes{1, 2, 3}},
             {"fmt ", fmtBody(1, 1, 22050, 16)},
             {"data", samples16({8, 9})}}),
       22050,
       {8, 9}},
      {"empty data", riff({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", {}}}), 22050, {}},
  };
  for (const Case& c : cases) {
    auto s = DecodeWAV(c.file, c.target);
    ASSERT_TRUE(s) << c.name << ": " << s.error().message();
    EXPECT_EQ(s->Rate, c.target) << c.name;
    EXPECT_EQ(s->PCM, c.want) << c.name;
  }

  // Odd last chunk without its pad byte, then stray bytes after a padded one.
  Bytes odd = riff({{"fmt ", fmtBody(1, 1, 22050, 8)}});
  chunk(odd, "data", Bytes{0x80, 0x90, 0xA0}, false);
  auto s = DecodeWAV(odd, 22050);
  ASSERT_TRUE(s) << s.error().message();
  EXPECT_EQ(s->PCM.size(), 3u);
  Bytes stray = riff({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", samples16({4})}});
  stray.insert(stray.end(), {1, 2, 3, 4, 5, 6, 7});
  EXPECT_TRUE(DecodeWAV(stray, 22050));
}

TEST(DecodeWAV, Refusals) {
  Bytes good = riff({{"fmt ", fmtBody(1, 1, 22050, 16)}, {"data", samples16({1})}});
  Bytes badForm = good;
  badForm[8] = 'A';
  Bytes claims = riff({{"fmt ", fmtBody(1, 1, 22050, 16)}});
  claims.insert(claims.end(), {'d', 'a', 't', 'a', 100, 0, 0, 0, 1, 2});
  Bytes shortFmt = fmtBody(1, 1, 22050, 16);
  shortFmt.resize(14);
  struct Case {
    std::string name;
    Bytes file;
    int target;
    std::string want;
  } cases[] = {
      {"rate checked first", Bytes{1, 2}, 0, "audio: target rate 0, want a positive rate"},
      {"negative rate", good, -5, "audio: target rate -5, want a positive rate"},
      {"short", Bytes(11, 0), 22050, "wav: 11 byte(s), too short for a RIFF header"},
      {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 22050,
       "wav: stream begins \"RIFX\", want RIFF"},
      {"not WAVE", badForm, 22050, "wav: RIFF form is \"AAVE\", want WAVE"},
      {"chunk too long", claims, 22050, "wav: data chunk claims 100 byte(s), only 2 remain"},
      {"short fmt", riff({{"fmt ", shortFmt}}), 22050,
       "wav: fmt chunk is 14 byte(s), want at least 16"},
      {"tag", riff({{"fmt ", fmtBody(3, 1, 22050, 16)}}), 22050,
       "wav: format tag 3, want 1 (PCM) or 2 (Microsoft ADPCM)"},
      {"channels", riff({{"fmt ", fmtBody(1, 3, 22050, 16)}}), 22050,
       "wav: 3 channel(s), want 1 or 2"},
      {"rate", riff({{"fmt ", fmtBody(1, 1, 0, 16)}}), 22050,
       "wav: fmt chunk declares a sample rate of 0"},
      {"bits", riff({{"fmt ", fmtBody(1, 1, 22050, 12)}}), 22050,
       "wav: 12 bit(s) per sample, want 8 or 16"},
      {"adpcm bits", riff({{"fmt ", fmtBody(2, 1, 22050, 16)}}), 22050,
       "wav: ADPCM has 16 bit(s) per sample, want 4"},
      {"no fmt", riff({{"data", samples16({1})}}), 22050, "wav: no fmt chunk"},
      {"no data", riff({{"fmt ", fmtBody(1, 1, 22050, 16)}}), 22050, "wav: no data chunk"},
      {"adpcm", riff({{"fmt ", fmtBody(2, 1, 22050, 4)}, {"data", Bytes(8, 0)}}), 22050,
       "wav: Microsoft ADPCM decoding is not available yet"},
      {"rate that would explode", riff({{"fmt ", fmtBody(1, 1, 1, 16)}, {"data", Bytes(8000, 0)}}),
       22050, "audio: 4000 frame(s) at 1 Hz resample to 88200000, more than 67108864"},
  };
  for (const Case& c : cases) {
    auto s = DecodeWAV(c.file, c.target);
    ASSERT_FALSE(s) << c.name;
    EXPECT_EQ(s.error().message(), c.want) << c.name;
  }
  auto adpcm = DecodeWAV(riff({{"fmt ", fmtBody(2, 1, 22050, 4)}, {"data", {}}}), 22050);
  ASSERT_FALSE(adpcm);
  EXPECT_TRUE(errs::is(adpcm.error(), ErrADPCMNotBuilt));
}

}  // namespace
}  // namespace vellmark::audio
