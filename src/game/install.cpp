#include "game/install.h"

#include <utility>

#include "gameid/gameid.h"
#include "installinfo/installinfo.h"
#include "ui/screens/screens.h"

namespace vellmark::game {

namespace {

template <class T>
std::pair<T, std::optional<Error>> settle(Result<T> r) {
  if (!r) return {T{}, r.error()};
  return {std::move(*r), std::nullopt};
}

template <class T>
Result<T> answer(const installinfo::LazyLoad<T>* load) {
  if (load == nullptr) return errs::fail("no install");
  if (load->err()) return errs::fail(*load->err());
  return load->value();
}

}  // namespace

std::string Install::BaseID() const {
  if (DetectErr) return std::string(gameid::Name(gameid::GameId::kes1));
  return Base.ID();
}

Install OpenInstall(const std::string& root) {
  return OpenInstallWith(installpath::New(root));
}

Install OpenInstallWith(installpath::Resolver resolver) {
  Install in;
  in.Root = resolver.Root();
  if (auto m = installinfo::DetectAt(resolver, &in.Language)) {
    in.Base = std::move(*m);
  } else {
    in.DetectErr = m.error();
  }
  in.Resolver = std::make_shared<const installpath::Resolver>(std::move(resolver));
  in.archives = std::make_shared<const installinfo::LazyLoad<Install::ArchivesPtr>>(
      [resolver = in.Resolver, base = in.Base] {
        return settle(installinfo::OpenArchivesAt(*resolver, base));
      });
  in.art = std::make_shared<const installinfo::LazyLoad<Install::ArtPtr>>(
      [archives = in.archives]() -> std::pair<Install::ArtPtr, std::optional<Error>> {
        if (archives->err()) return {nullptr, archives->err()};
        return {
            std::make_shared<const screens::InstallArt>(screens::InstallArtOf(*archives->value())),
            std::nullopt};
      });
  return in;
}

Result<Install::ArchivesPtr> ArchivesOf(const Install& install) {
  return answer(install.archives.get());
}

Result<Install::ArtPtr> ArtOf(const Install& install) {
  return answer(install.art.get());
}

}  // namespace vellmark::game
