#include "audio/soundbank.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <utility>

#include "installinfo/archives.h"
#include "installpath/resolver.h"
#include "namefold/namefold.h"

namespace vellmark::audio {

// The caches are guarded so that front ends sharing one bank may ask from their own threads.
struct SoundBank::State {
  vfs::FS src;
  std::map<std::int64_t, std::string> entries;
  std::mutex mu;
  std::map<std::int64_t, SamplePtr> cache;
  std::optional<std::map<std::string, SamplePtr, std::less<>>> named;
};

namespace {

std::string foldName(std::string_view name) {
  std::string out = namefold::Archive(std::string(name));
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

SamplePtr decodeFile(const vfs::FS& fs, const std::string& name) {
  auto bytes = fs.ReadFile("sfx/" + name);
  if (!bytes) return nullptr;
  auto s = DecodeWAV(*bytes, kSoundRate);
  if (!s) return nullptr;
  return std::make_shared<const Sample>(std::move(*s));
}

}  // namespace

SoundBank::SoundBank(vfs::FS src, std::map<std::int64_t, std::string> entries)
    : b_(std::make_shared<State>()) {
  b_->src = std::move(src);
  b_->entries = std::move(entries);
}

SamplePtr SoundBank::Sample(std::int64_t slot) const {
  if (!b_) return nullptr;
  std::lock_guard lock(b_->mu);
  if (auto it = b_->cache.find(slot); it != b_->cache.end()) return it->second;
  SamplePtr s = decode(slot);
  b_->cache.emplace(slot, s);
  return s;
}

SamplePtr SoundBank::decode(std::int64_t slot) const {
  if (!b_) return nullptr;
  auto it = b_->entries.find(slot);
  if (it == b_->entries.end()) return nullptr;
  return decodeFile(b_->src, it->second);
}

SamplePtr SoundBank::namedSample(std::string_view name) const {
  if (!b_) return nullptr;
  std::string folded = foldName(name);
  std::lock_guard lock(b_->mu);
  if (!b_->named) b_->named.emplace();
  if (auto it = b_->named->find(folded); it != b_->named->end()) return it->second;
  SamplePtr s = decodeFile(b_->src, folded);
  b_->named->emplace(std::move(folded), s);
  return s;
}

bool SoundBank::holdsNamed(std::string_view name) const {
  if (!b_) return false;
  std::string folded = foldName(name);
  {
    std::lock_guard lock(b_->mu);
    if (b_->named) {
      auto it = b_->named->find(folded);
      if (it != b_->named->end() && it->second) return true;
    }
  }
  auto bytes = b_->src.ReadFile("sfx/" + folded);
  return bytes || !errs::is(bytes.error(), errs::ErrNotExist);
}

vfs::FS* SoundBank::src() const {
  return b_ ? &b_->src : nullptr;
}

const std::map<std::int64_t, std::string>* SoundBank::entries() const {
  return b_ ? &b_->entries : nullptr;
}

Result<vfs::FS> openSoundArchive(const std::string& root) {
  VM_TRY(std::string path, installpath::New(root).Path("sfx.res"));
  const std::vector<std::string> archives{path};
  return installinfo::OpenInstallArchives(archives);
}

SoundBank OpenSounds(const std::string& root) {
  auto fs = openSoundArchive(root);
  if (!fs) return SoundBank();
  auto bytes = fs->ReadFile("sfx/sfx.reg");
  if (!bytes) return SoundBank();
  auto r = reg::Parse(*bytes);
  if (!r) return SoundBank();
  auto table = sfxSlotTable(*r);
  return SoundBank(std::move(*fs),
                   table ? std::move(*table) : std::map<std::int64_t, std::string>{});
}

const reg::Node* regSection(const reg::Reg& r, std::string_view name) {
  for (const reg::Node& n : r.Root.Children) {
    if (n.Dir && namefold::ArchiveEqual(n.Name, name)) return &n;
  }
  return nullptr;
}

std::optional<std::map<std::int64_t, std::string>> sfxSlotTable(const reg::Reg& r) {
  const reg::Node* sfx = regSection(r, "Sfx");
  if (sfx == nullptr) return std::nullopt;
  std::map<std::int64_t, std::string> out;
  for (const reg::Node& n : sfx->Children) {
    if (n.Dir || n.Type != reg::TypeString || n.Str.empty()) continue;
    auto slot = sfxSlotID(n.Name);
    if (!slot) continue;
    std::string file = n.Str;
    for (char& c : file) {
      if (c == '\\') c = '/';
    }
    out.insert_or_assign(*slot, file + ".wav");
  }
  return out;
}

std::optional<std::int64_t> sfxSlotID(std::string_view key) {
  if (key.size() <= 3 || !namefold::ArchiveEqual(key.substr(0, 3), "sfx")) return std::nullopt;
  std::string_view rest = key.substr(3);
  // A leading sign is allowed; from_chars takes "-" but not "+".
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty() || rest[0] == '+') return std::nullopt;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || ptr != rest.data() + rest.size() || v <= 0) return std::nullopt;
  return v;
}

}  // namespace vellmark::audio
