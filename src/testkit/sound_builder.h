// Sound files for tests, written from the byte formats: plain PCM WAV files and a sound
// archive "sfx.res" holding a registry "sfx.reg" that numbers its files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testkit/reg_builder.h"
#include "testkit/res_builder.h"

namespace vellmark::testkit {

// A RIFF/WAVE file: a 16-byte fmt chunk (tag 1) and a data chunk of 16-bit little-endian
// samples, channels interleaved.
std::vector<std::uint8_t> pcmWAV(std::uint32_t rate, std::uint16_t channels,
                                 std::span<const std::int16_t> samples);

// One "Sfx" key of the registry: its name (such as "sfx12") and its text.
struct SfxKey {
  std::string name;
  std::string file;  // folder and file without ".wav", "\" or "/" between
};

// The registry: a section "Sfx" holding the keys as string values, plus any other top-level
// nodes given.
std::vector<std::uint8_t> sfxRegistry(const std::vector<SfxKey>& keys,
                                      const std::vector<RegNode>& others = {});

// A sound archive: "sfx.reg" and the files (paths inside the archive, such as "ui/click.wav").
std::vector<std::uint8_t> sfxArchive(std::vector<std::uint8_t> registry,
                                     const std::vector<ResFile>& files);

}  // namespace vellmark::testkit
