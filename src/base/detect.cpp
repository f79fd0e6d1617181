#include "base/detect.h"

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "gofmt/gofmt.h"
#include "installpath/resolver.h"

namespace vellmark::base {

namespace {

using installpath::Resolver;

// The second game's install holds both of these beside the main archives.
constexpr std::array<std::string_view, 2> secondGameMarkers{"vorlen2.exe", "scenario.dll"};

// Whether a name is present as a file. A case conflict stops detection, so it is the failure;
// any other failure, or a folder, makes the name missing.
Result<bool> present(const Resolver& r, std::string_view name) {
  auto e = r.Resolve(name);
  if (!e) {
    if (errs::is(e.error(), installpath::ErrAmbiguous)) return errs::fail(e.error());
    return false;
  }
  return !e->Dir;
}

// The names of the list that are missing, in order.
template <class Names>
Result<std::vector<std::string>> missingOf(const Resolver& r, const Names& names) {
  std::vector<std::string> missing;
  for (const auto& n : names) {
    VM_TRY(const bool here, present(r, n));
    if (!here) missing.emplace_back(n);
  }
  return missing;
}

std::vector<const Profile*> inGame(std::span<const Profile> profiles, const Game& game) {
  std::vector<const Profile*> out;
  for (const Profile& p : profiles) {
    if (p.GameOf() == game) out.push_back(&p);
  }
  return out;
}

// The SHA-256 of a file in lower-case hexadecimal, streamed through a small buffer: the main
// archive of some editions is several hundred megabytes.
Result<std::string> fileDigest(const Resolver& r, std::string_view name) {
  VM_TRY(auto file, r.Open(name));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    (void)file->close();
    return errs::fail("sha256: cannot start a digest");
  }
  std::vector<std::uint8_t> buf(1 << 16);
  for (;;) {
    auto n = file->read(buf);
    if (!n) {
      if (errs::is(n.error(), errs::ErrEOF)) break;
      (void)file->close();
      return errs::fail(n.error());
    }
    if (*n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), *n);
  }
  VM_CHECK(file->close());
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), md.data(), &len) != 1) {
    return errs::fail("sha256: cannot finish a digest");
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

}  // namespace

Result<Match> DetectIn(const std::string& root, std::span<const Profile> profiles,
                       const LanguageReader& language) {
  return DetectWith(installpath::New(root), profiles, language);
}

Result<Match> DetectWith(const Resolver& r, std::span<const Profile> profiles,
                         const LanguageReader& language) {
  const std::string& root = r.Root();

  VM_TRY(auto missing, missingOf(r, RequiredArchives()));
  if (!missing.empty()) {
    NotInstallError e{root, std::move(missing)};
    return errs::fail(Error(e.message()).withPayload(std::move(e)));
  }

  // Both markers are always looked at, so a case conflict on either is reported.
  VM_TRY(auto absent_markers, missingOf(r, secondGameMarkers));
  Game game = absent_markers.empty() ? gameid::GameId::kes2 : gameid::GameId::kes1;
  auto candidates = inGame(profiles, game);

  VM_TRY(std::string main_path, r.Path("main.res"));
  auto info = r.Stat("main.res");
  if (!info) return errs::fail(gofmt::errorf("%s: %w", main_path, info.error()));

  std::optional<std::string> digest;
  for (const Profile* p : candidates) {
    for (const Build& b : p->Builds) {
      if (b.Size != info->size) continue;
      if (!digest) {
        auto d = fileDigest(r, "main.res");
        if (!d) return errs::fail(gofmt::errorf("%s: %w", main_path, d.error()));
        digest = std::move(*d);
      }
      if (*digest != b.SHA256) continue;
      VM_TRY(auto lacking, missingOf(r, p->Files));
      if (!lacking.empty()) {
        PartialError e{root, p->ID, std::move(lacking)};
        return errs::fail(Error(e.message()).withPayload(std::move(e)));
      }
      return Match{*p, true, *digest, main_path};
    }
  }

  std::string lang = language ? language(main_path) : std::string();
  for (const Profile* p : candidates) {
    if (p->Files.empty() && !p->Language.empty() && p->Language == lang) {
      return Match{*p, false, digest.value_or(""), main_path};
    }
  }
  return Match{Generic(game), false, digest.value_or(""), main_path};
}

Result<Match> Detect(const std::string& root, const LanguageReader& language) {
  return DetectIn(root, Profiles(), language);
}

}  // namespace vellmark::base
