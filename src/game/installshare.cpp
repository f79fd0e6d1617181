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

struct installShareSlot {
  std::once_flag once;
  sharePtr share;
  std::optional<Error> err;
};

struct shareTable {
  std::mutex mu;
  std::unordered_map<std::string, std::shared_ptr<installShareSlot>> slots;
};

shareTable& table() {
  static shareTable* t = new shareTable();  // lives as long as the process
  return *t;
}

townArtLoad unbuiltTownArt() {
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

const shareLoaders& defaultShareLoaders() {
  static const shareLoaders l{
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

Result<std::shared_ptr<installShare>> loadModInstallShareWith(const Install& install,
                                                              std::span<const modInstallFile> files,
                                                              const modPrecedence* order,
                                                              audio::SoundBank bank,
                                                              const shareLoaders& loaders) {
  (void)order;
  VM_TRY(std::shared_ptr<const installinfo::Archives> archives, loaders.openArchives(install));
  if (install.DetectErr) return errs::fail(*install.DetectErr);
  if (!files.empty()) return errs::fail(ErrModFilesNotBuilt);

  auto share = std::make_shared<installShare>();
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

Result<std::shared_ptr<installShare>> loadModInstallShare(const Install& install,
                                                          std::span<const modInstallFile> files,
                                                          const modPrecedence* order,
                                                          audio::SoundBank bank) {
  return loadModInstallShareWith(install, files, order, std::move(bank), defaultShareLoaders());
}

Result<sharePtr> sharedInstallWith(const Install& install, const shareLoaders& loaders) {
  std::optional<std::string> key = installShareKey(install.Root);
  if (!key) {
    VM_TRY(auto share, loadModInstallShareWith(install, {}, nullptr, {}, loaders));
    return sharePtr(std::move(share));
  }
  std::shared_ptr<installShareSlot> slot;
  {
    shareTable& t = table();
    std::lock_guard lock(t.mu);
    auto& s = t.slots[*key];
    if (!s) s = std::make_shared<installShareSlot>();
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

Result<sharePtr> sharedInstall(const Install& install) {
  return sharedInstallWith(install, defaultShareLoaders());
}

namespace {

using staticMemo =
    std::map<const terrain::StaticClass*, std::shared_ptr<const terrain::StaticClass>>;

terrain::StaticClass cloneStatic(const terrain::StaticClass& c, staticMemo& memo);

std::shared_ptr<const terrain::StaticClass> cloneDead(
    const std::shared_ptr<const terrain::StaticClass>& dead, staticMemo& memo) {
  if (!dead) return nullptr;
  if (auto it = memo.find(dead.get()); it != memo.end()) return it->second;
  auto copy = std::make_shared<terrain::StaticClass>();
  memo.emplace(dead.get(), copy);  // before recursing: a class may be its own dead form
  *copy = cloneStatic(*dead, memo);
  return copy;
}

terrain::StaticClass cloneStatic(const terrain::StaticClass& c, staticMemo& memo) {
  terrain::StaticClass out = c;  // fields, a new frame list of the same frames, the timeline
  out.Dead = cloneDead(c.Dead, memo);
  return out;
}

}  // namespace

std::shared_ptr<terrain::StaticSet> cloneCandidateStatics(const terrain::StaticSet* set) {
  if (set == nullptr) return nullptr;
  auto out = std::make_shared<terrain::StaticSet>();
  staticMemo memo;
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
