#include "audio/wav.h"

#include <optional>
#include <string_view>

#include "bytesio/bytesio.h"
#include "gofmt/gofmt.h"

namespace vellmark::audio {

namespace {

// A very low declared rate would otherwise multiply a small file into gigabytes.
constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 26;

// The parsed fmt chunk and the sample data.
struct PCMData {
  int channels = 0;
  int bits = 0;
  std::uint32_t rate = 0;
  std::span<const std::uint8_t> data;

  std::size_t frames() const {
    std::size_t frame = static_cast<std::size_t>(channels) * static_cast<std::size_t>(bits / 8);
    return data.size() / frame;
  }
  std::int32_t sample(std::size_t frame, int channel) const {
    std::size_t at =
        (frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)) *
        static_cast<std::size_t>(bits / 8);
    if (bits == 16) return static_cast<std::int16_t>(bytesio::le16(data.data() + at));
    return (static_cast<std::int32_t>(data[at]) - 128) * 256;
  }
};

std::string_view four(std::span<const std::uint8_t> b, std::size_t at) {
  return bytesio::asText(b.subspan(at, 4));
}

Result<PCMData> parse(std::span<const std::uint8_t> b) {
  if (b.size() < 12) {
    return errs::fail(gofmt::sprintf("wav: %d byte(s), too short for a RIFF header", b.size()));
  }
  if (four(b, 0) != "RIFF") {
    return errs::fail(gofmt::sprintf("wav: stream begins %q, want RIFF", four(b, 0)));
  }
  if (four(b, 8) != "WAVE") {
    return errs::fail(gofmt::sprintf("wav: RIFF form is %q, want WAVE", four(b, 8)));
  }
  std::optional<std::span<const std::uint8_t>> fmt, data;
  std::size_t at = 12;
  while (b.size() - at >= 8) {
    std::string_view id = four(b, at);
    std::uint64_t size = bytesio::le32(b.data() + at + 4);
    std::uint64_t remain = b.size() - at - 8;
    if (size > remain) {
      return errs::fail(
          gofmt::sprintf("wav: %s chunk claims %d byte(s), only %d remain", id, size, remain));
    }
    std::span<const std::uint8_t> body = b.subspan(at + 8, static_cast<std::size_t>(size));
    if (id == "fmt ") {
      if (body.size() < 16) {
        return errs::fail(
            gofmt::sprintf("wav: fmt chunk is %d byte(s), want at least 16", body.size()));
      }
      std::uint16_t tag = bytesio::le16(body.data());
      if (tag != 1 && tag != 2) {
        return errs::fail(
            gofmt::sprintf("wav: format tag %d, want 1 (PCM) or 2 (Microsoft ADPCM)", tag));
      }
      std::uint16_t channels = bytesio::le16(body.data() + 2);
      if (channels != 1 && channels != 2) {
        return errs::fail(gofmt::sprintf("wav: %d channel(s), want 1 or 2", channels));
      }
      std::uint32_t rate = bytesio::le32(body.data() + 4);
      if (rate == 0) {
        return errs::fail(gofmt::sprintf("wav: fmt chunk declares a sample rate of %d", rate));
      }
      std::uint16_t bits = bytesio::le16(body.data() + 14);
      if (tag == 1 && bits != 8 && bits != 16) {
        return errs::fail(gofmt::sprintf("wav: %d bit(s) per sample, want 8 or 16", bits));
      }
      if (tag == 2 && bits != 4) {
        return errs::fail(gofmt::sprintf("wav: ADPCM has %d bit(s) per sample, want 4", bits));
      }
      fmt = body;
    } else if (id == "data") {
      data = body;
    }
    at += 8 + static_cast<std::size_t>(size);
    if (size % 2 == 1) {
      if (at >= b.size()) break;  // a missing pad byte after the last chunk
      ++at;
    }
  }
  if (!fmt) return errs::fail("wav: no fmt chunk");
  if (!data) return errs::fail("wav: no data chunk");
  if (bytesio::le16(fmt->data()) == 2) return errs::fail(ErrADPCMNotBuilt);
  PCMData out;
  out.channels = bytesio::le16(fmt->data() + 2);
  out.rate = bytesio::le32(fmt->data() + 4);
  out.bits = bytesio::le16(fmt->data() + 14);
  out.data = *data;
  return out;
}

}  // namespace

Result<Sample> DecodeWAV(std::span<const std::uint8_t> bytes, int targetRate) {
  if (targetRate < 1) {
    return errs::fail(gofmt::sprintf("audio: target rate %d, want a positive rate", targetRate));
  }
  VM_TRY(PCMData pcm, parse(bytes));
  std::size_t frames = pcm.frames();
  std::vector<std::int16_t> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    std::int32_t v = pcm.sample(f, 0);
    if (pcm.channels == 2) v = (v + pcm.sample(f, 1)) / 2;
    mono[f] = static_cast<std::int16_t>(v);
  }
  Sample out;
  out.Rate = targetRate;
  if (pcm.rate == static_cast<std::uint32_t>(targetRate)) {
    out.PCM = std::move(mono);
    return out;
  }
  // 64-bit products: frames and rates are each below 2^32.
  const std::uint64_t target = static_cast<std::uint64_t>(targetRate);
  const std::uint64_t rate = static_cast<std::uint64_t>(pcm.rate);
  const std::uint64_t n = target * frames / rate;
  if (n > kMaxFrames) {
    return errs::fail(gofmt::sprintf("audio: %d frame(s) at %d Hz resample to %d, more than %d",
                                     frames, rate, n, kMaxFrames));
  }
  out.PCM.resize(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    out.PCM[static_cast<std::size_t>(i)] = mono[static_cast<std::size_t>(rate * i / target)];
  }
  return out;
}

}  // namespace vellmark::audio
