#include "game/installshare.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "game/install.h"
#include "installpath/resolver.h"
#include "render/terrain/loadstatics.h"
#include "render/terrain/loadstructures.h"

namespace vellmark::game {

namespace {

struct InstallShareSlot {
  std::once_flag once;
  SharePtr share;
  std::optional<Error> err;
};

struct ShareTable {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<InstallShareSlot>> slots;
};

ShareTable& table() {
  static ShareTable* t = new ShareTable();  // lives as long as the process
  return *t;
}

TownArtLoad unbuiltTownArt() {
  return std::make_shared<const installinfo::LazyLoad<std::shared_ptr<const TownArt>>>([] {
    return std::pair<std::shared_ptr<const TownArt>, std::optional<Error>>{
        nullptr, Error(ErrTownArtNotBuilt)};
  });
}

template <class T>
std::shared_ptr<const T> keep(Result<T> r, std::optional<Error>& err) {
  if (!r) {
    err = r.error();
    return nullptr;
  }
  return std::make_shared<const T>(std::move(*r));
}

}  // namespace

const ShareLoaders& defaultShareLoaders() {
  static const ShareLoaders l{
      .openArchives = [](const Install& install) { return ArchivesOf(install); },
      .statics = [](const vfs::EntrySource* s) { return terrain::LoadStatics(s); },
      .structures = [](const vfs::EntrySource* s) { return terrain::LoadStructures(s); },
      .units = [](const vfs::EntrySource* s) { return terrain::loadUnitRegistry(s); },
      .sounds = [](const std::string& root) { return audio::OpenSounds(root); },
  };
  return l;
}

std::optional<std::string> installShareKey(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec);
  if (ec) return std::nullopt;
  std::string key = root + "|" + abs.string();
  installpath::Resolver r = installpath::New(abs.string());
  for (std::string_view name : installinfo::RequiredArchiveNames()) {
    auto found = r.Resolve(name);
    if (!found) return std::nullopt;
    fs::path host = abs / found->Rel;
    fs::file_status st = fs::symlink_status(host, ec);
    if (ec || st.type() != fs::file_type::regular) return std::nullopt;
    std::uintmax_t size = fs::file_size(host, ec);
    if (ec) return std::nullopt;
    fs::file_time_type mtime = fs::last_write_time(host, ec);
    if (ec) return std::nullopt;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                  .count();
    key += "|" + std::string(name) + " " + std::to_string(size) + " " + std::to_string(ns);
  }
  return key;
}

Result<std::shared_ptr<InstallShare>> loadModInstallShareWith(const Install& install,
                                                              std::span<const ModInstallFile> files,
                                                              const ModPrecedence* order,
                                                              audio::SoundBank bank,
                                                              const ShareLoaders& loaders) {
  (void)order;
  VM_TRY(std::shared_ptr<const installinfo::Archives> archives, loaders.openArchives(install));
  if (install.DetectErr) return errs::fail(*install.DetectErr);
  if (!files.empty()) return errs::fail(ErrModFilesNotBuilt);

  auto share = std::make_shared<InstallShare>();
  const vfs::FS& src = archives->Containers;
  share->statics = keep(loaders.statics(&src), share->staticsErr);
  share->structures = keep(loaders.structures(&src), share->structuresErr);
  if (auto u = loaders.units(&src)) {
    share->units = std::make_shared<const terrain::UnitSet>(std::move(u->Set));
    share->unitSounds = std::move(u->Sounds);
  } else {
    share->unitsErr = u.error();
  }
  share->sounds = bank ? std::move(bank) : loaders.sounds(install.Root);
  share->townSchool = unbuiltTownArt();
  share->townTavern = unbuiltTownArt();
  share->townSquare = unbuiltTownArt();
  share->archives = std::move(archives);
  return share;
}

Result<std::shared_ptr<InstallShare>> loadModInstallShare(const Install& install,
                                                          std::span<const ModInstallFile> files,
                                                          const ModPrecedence* order,
                                                          audio::SoundBank bank) {
  return loadModInstallShareWith(install, files, order, std::move(bank), defaultShareLoaders());
}

Result<SharePtr> sharedInstallWith(const Install& install, const ShareLoaders& loaders) {
  std::optional<std::string> key = installShareKey(install.Root);
  if (!key) {
    VM_TRY(auto share, loadModInstallShareWith(install, {}, nullptr, {}, loaders));
    return SharePtr(std::move(share));
  }
  std::shared_ptr<InstallShareSlot> slot;
  {
    ShareTable& t = table();
    std::lock_guard lock(t.mu);
    auto& s = t.slots[*key];
    if (!s) s = std::make_shared<InstallShareSlot>();
    slot = s;
  }
  std::call_once(slot->once, [&] {
    auto r = loadModInstallShareWith(install, {}, nullptr, {}, loaders);
    if (r) {
      slot->share = std::move(*r);
    } else {
      slot->err = r.error();
    }
  });
  if (slot->err) return errs::fail(*slot->err);
  return slot->share;
}

Result<SharePtr> sharedInstall(const Install& install) {
  return sharedInstallWith(install, defaultShareLoaders());
}

namespace {

using StaticMemo =
    std::map<const terrain::StaticClass*, std::shared_ptr<const terrain::StaticClass>>;

terrain::StaticClass cloneStatic(const terrain::StaticClass& c, StaticMemo& memo);

std::shared_ptr<const terrain::StaticClass> cloneDead(
    const std::shared_ptr<const terrain::StaticClass>& dead, StaticMemo& memo) {
  if (!dead) return nullptr;
  if (auto it = memo.find(dead.get()); it != memo.end()) return it->second;
  auto copy = std::make_shared<terrain::StaticClass>();
  memo.emplace(dead.get(), copy);  // before recursing: a class may be its own dead form
  *copy = cloneStatic(*dead, memo);
  return copy;
}

terrain::StaticClass cloneStatic(const terrain::StaticClass& c, StaticMemo& memo) {
  terrain::StaticClass out = c;  // fields, a new frame list of the same frames, the timeline
  out.Dead = cloneDead(c.Dead, memo);
  return out;
}

}  // namespace

std::shared_ptr<terrain::StaticSet> cloneCandidateStatics(const terrain::StaticSet* set) {
  if (set == nullptr) return nullptr;
  auto out = std::make_shared<terrain::StaticSet>();
  StaticMemo memo;
  for (std::size_t k = 0; k < set->Classes.size(); ++k) {
    if (set->Classes[k]) out->Classes[k] = cloneStatic(*set->Classes[k], memo);
  }
  return out;
}

std::shared_ptr<terrain::StructureSet> cloneCandidateStructures(const terrain::StructureSet* set) {
  if (set == nullptr) return nullptr;
  // Classes are held by value: a copy gives each slot its own class with new frame, timeline
  // and rank lists; the frames, portraits and preview frames stay shared.
  return std::make_shared<terrain::StructureSet>(*set);
}

}  // namespace vellmark::game
