// The install's sound effects: the WAV files of the sound archive "sfx.res", numbered by its
// registry "sfx.reg", decoded on demand by slot or by file name and cached, misses included,
// for the life of the bank.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audio/wav.h"
#include "errs/errs.h"
#include "formats/reg/reg.h"
#include "vfs/vfs.h"

namespace vellmark::audio {

// Every sound is decoded at the rate of the audio output.
inline constexpr int kSoundRate = 22050;

using SamplePtr = std::shared_ptr<const Sample>;

// A handle on a sound bank; copies share the bank. The empty handle is the absent bank: every
// question on it answers not found.
class SoundBank {
 public:
  SoundBank() = default;
  // A bank over a file system whose names begin with "sfx/", with its slot table.
  SoundBank(vfs::FS src, std::map<std::int64_t, std::string> entries);

  explicit operator bool() const { return b_ != nullptr; }
  bool same(const SoundBank& other) const { return b_ == other.b_; }

  // The sample of a slot, or null.
  SamplePtr Sample(std::int64_t slot) const;
  // The sample of a file of the archive by name, or null; both are namedSample.
  SamplePtr NamedSample(std::string_view name) const { return namedSample(name); }
  SamplePtr VoiceSample(std::string_view name) const { return namedSample(name); }
  SamplePtr namedSample(std::string_view name) const;
  // Whether the archive holds the file, decodable or not.
  bool holdsNamed(std::string_view name) const;
  // The sample of a slot, read and decoded afresh.
  SamplePtr decode(std::int64_t slot) const;

  // The file system over the sound archive, where the mods' "sfx/" files are laid; null for
  // the absent bank. Only while setting up, before the bank is read.
  vfs::FS* src() const;
  // The slot table: slot number to file name below "sfx/".
  const std::map<std::int64_t, std::string>* entries() const;

  struct State;

 private:
  std::shared_ptr<State> b_;
};

// The bank of an install, or the absent bank when the archive, its registry or the parse fails.
SoundBank OpenSounds(const std::string& root);
// "sfx.res" under the root, found without regard to case, opened by itself.
Result<vfs::FS> openSoundArchive(const std::string& root);

// The slots of the registry's "Sfx" section, or nothing without the section.
std::optional<std::map<std::int64_t, std::string>> sfxSlotTable(const reg::Reg& r);
// The first top-level section of that name (A to Z without regard to case), or null.
const reg::Node* regSection(const reg::Reg& r, std::string_view name);
// The slot of a key "sfx<number>", the number above 0.
std::optional<std::int64_t> sfxSlotID(std::string_view key);

}  // namespace vellmark::audio
