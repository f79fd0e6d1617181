#include "installinfo/installinfo.h"

#include "base/profile.h"
#include "gofmt/gofmt.h"
#include "locale/locale.h"
#include "vfs/vfs.h"

namespace vellmark::installinfo {

namespace {

std::string languageEntry(int selector) {
  if (auto l = locale::BySelector(selector)) return l->Entry;
  return gofmt::sprintf("language selector %d", selector);
}

// The language of a main archive: the archive is opened on its own (identity main) and its
// "id" entry read; one that cannot be opened has no language. Only the registry and that entry
// are read: the main archive runs to hundreds of megabytes, and start-up asks more than once.
std::string archiveLanguage(const std::string& main_path) {
  const std::string archives[] = {main_path};
  auto fs = vfs::OpenFileBacked(archives, {});
  if (!fs) return "";
  return languageEntry(LanguageSelector(&*fs));
}

}  // namespace

int LanguageSelector(const vfs::EntrySource* src) {
  if (src == nullptr) return 0;
  auto id = src->ReadFile("main/id");
  if (!id || id->empty()) return 0;
  std::uint8_t last = id->back();
  if (last < '0' || last > '9') return 0;
  return last - '0';
}

Result<base::Match> Detect(const std::string& root) {
  return base::Detect(root, archiveLanguage);
}

Result<base::Match> DetectAt(const installpath::Resolver& r, std::string* language) {
  std::optional<std::string> read;
  auto remember = [&read](const std::string& main_path) {
    read = archiveLanguage(main_path);
    return *read;
  };
  VM_TRY(base::Match m, base::DetectWith(r, base::Profiles(), remember));
  if (language != nullptr) *language = read ? *read : archiveLanguage(m.Main);
  return m;
}

std::string Info::BaseID() const {
  if (!Err) return Match.ID();
  return std::string(gameid::Name(gameid::GameId::kes1));
}

Info Inspect(const std::string& root) {
  Info info;
  auto m = Detect(root);
  if (!m) {
    const Error& err = m.error();
    if (const auto* e = err.as<base::NotInstallError>()) {
      info.Missing = e->Missing;
    } else if (const auto* p = err.as<base::PartialError>()) {
      info.Missing = p->Missing;
    }
    info.Err = err;
    return info;
  }
  info.Match = *m;
  info.Language = archiveLanguage(m->Main);
  return info;
}

}  // namespace vellmark::installinfo
