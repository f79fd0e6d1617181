#include "video/cutscene.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "base/edition.h"
#include "bytesio/bytesio.h"
#include "gameid/gameid.h"
#include "gofmt/gofmt.h"
#include "installinfo/archives.h"
#include "installpath/resolver.h"
#include "vfs/vfs.h"

namespace vellmark::video {

namespace {

constexpr std::int64_t kMaxMedia = 134217728;  // 128 MiB
constexpr std::int64_t kMaxSidecar = 1048576;  // 1 MiB
constexpr std::uint32_t kMaxNodes = 16384;
constexpr std::size_t kMaxMemberName = 240;

std::string join(std::span<const std::string> segs, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += '/';
    out += segs[i];
  }
  return out;
}

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    std::size_t slash = s.find('/', start);
    out.emplace_back(s.substr(start, slash == std::string_view::npos ? s.npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

// The side file's member: the film's extension replaced by ".reg".
std::string sidecarMember(std::string_view member) {
  for (std::size_t i = member.size(); i > 0; --i) {
    char c = member[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return std::string(member.substr(0, i - 1)) + ".reg";
  }
  return std::string(member) + ".reg";
}

}  // namespace

Result<std::shared_ptr<const Sidecar>> parseSidecar(std::span<const std::uint8_t>) {
  return errs::fail(ErrMoviesNotBuilt);
}

Result<std::shared_ptr<MoviePlayer>> startMovie(std::vector<std::uint8_t>,
                                                std::shared_ptr<const Sidecar>) {
  return errs::fail(ErrMoviesNotBuilt);
}

struct CutsceneBank::State {
  std::string root, path, archive;
  bool known = false;
  std::once_flag once;
  std::optional<vfs::FS> index;
  std::optional<Error> err;
  CutsceneBank logos;
};

CutsceneBank::CutsceneBank(std::string root, std::string path, std::string archive, bool known)
    : b_(std::make_shared<State>()) {
  b_->root = std::move(root);
  b_->path = std::move(path);
  b_->archive = std::move(archive);
  b_->known = known;
}

void CutsceneBank::setLogos(CutsceneBank logos) {
  if (b_) b_->logos = std::move(logos);
}

const CutsceneBank* CutsceneBank::logos() const {
  return b_ && b_->logos ? &b_->logos : nullptr;
}

const CutsceneBank& CutsceneBank::holderOf(std::string_view member) const {
  if (b_ && b_->logos && member.starts_with("logos/")) return b_->logos;
  return *this;
}

Status CutsceneBank::open() const {
  if (!b_) return errs::fail("video: no asset root");
  std::call_once(b_->once, [b = b_.get()] {
    auto keep = [b](Error e) { b->err = std::move(e); };
    if (b->root.empty() || !b->known) return keep(Error("video: missing root or unknown archive"));
    auto host = cutsceneInstallPath(b->root, split(b->path));
    if (!host) return keep(host.error());
    std::ifstream f(*host, std::ios::binary);
    if (!f) return keep(errs::sysError("open", *host));
    std::uint8_t head[24];
    if (!f.read(reinterpret_cast<char*>(head), sizeof head)) {
      return keep(errs::pathError("read", *host, errs::ErrUnexpectedEOF));
    }
    if (bytesio::le32(head + 20) > kMaxNodes) {
      return keep(Error("video: archive registry exceeds 16384 nodes"));
    }
    const std::vector<std::string> archives{*host};
    auto fs = installinfo::OpenInstallArchives(archives);
    if (!fs) return keep(fs.error());
    b->index = std::move(*fs);
  });
  if (b_->err) return errs::fail(*b_->err);
  return {};
}

Result<CutsceneBank::Found> CutsceneBank::find(std::string_view name) const {
  VM_TRY(std::string member, cutsceneMember(name));
  const CutsceneBank& holder = holderOf(member);
  if (&holder != this) return holder.find(member);
  VM_CHECK(open());
  std::string address = b_->archive + "/" + member;
  for (const vfs::Entry& e : b_->index->Entries()) {
    if (e.Address != address) continue;
    if (e.Size < 1 || e.Size > kMaxMedia) {
      return errs::fail(gofmt::sprintf("video: media size %d outside permitted range", e.Size));
    }
    return Found{*this, std::move(address)};
  }
  return errs::fail(gofmt::errorf("%w: %s in %s", Error(ErrMediaAbsent), member, b_->archive));
}

Result<std::vector<std::uint8_t>> CutsceneBank::Media(std::string_view name) const {
  VM_TRY(Found f, find(name));
  return f.bank.b_->index->ReadFile(f.address);
}

Result<std::shared_ptr<const Sidecar>> CutsceneBank::sidecar(std::string_view name) const {
  VM_TRY(std::string member, cutsceneMember(name));
  const CutsceneBank& holder = holderOf(member);
  VM_CHECK(holder.open());
  const State& b = *holder.b_;
  std::string address = b.archive + "/" + sidecarMember(member);
  for (const vfs::Entry& e : b.index->Entries()) {
    if (e.Address != address) continue;
    if (e.Size < 1 || e.Size > kMaxSidecar) {
      return errs::fail(gofmt::sprintf("video: sidecar size %d outside permitted range", e.Size));
    }
    VM_TRY(vfs::Bytes bytes, b.index->ReadFile(address));
    return parseSidecar(bytes);
  }
  return std::shared_ptr<const Sidecar>();
}

Result<std::shared_ptr<MoviePlayer>> CutsceneBank::Open(std::string_view name) const {
  if (!b_) return errs::fail("video: no asset root");
  VM_TRY(std::vector<std::uint8_t> movie, Media(name));
  VM_TRY(std::shared_ptr<const Sidecar> side, sidecar(name));
  return startMovie(std::move(movie), std::move(side));
}

std::vector<std::string> CutsceneBank::Films(std::string_view cutscene) const {
  std::vector<std::string> out;
  for (int n = 1; n <= 99; ++n) {
    std::string name = gofmt::sprintf("%s/%02d.smk", cutscene, n);
    if (find(name)) out.push_back(std::move(name));
  }
  return out;
}

CutsceneBank OpenCutscenes(const std::string& root, std::string_view game, std::string_view key) {
  const base::Edition& ed = base::Game(game).Edition();
  auto row = ed.Cutscenes.find(std::string(key));
  if (row == ed.Cutscenes.end()) return CutsceneBank(root, "", "", false);
  CutsceneBank bank(root, row->second.Path, row->second.Name, true);
  if (!row->second.Logos.empty()) {
    auto logos = ed.Cutscenes.find(row->second.Logos);
    if (logos != ed.Cutscenes.end()) {
      bank.setLogos(CutsceneBank(root, logos->second.Path, logos->second.Name, true));
    }
  }
  return bank;
}

Result<std::string> cutsceneMember(std::string_view name) {
  std::string m(name);
  for (char& c : m) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (m.empty() || m.size() > kMaxMemberName || !m.ends_with(".smk") ||
      m.find(':') != std::string::npos || m.find('\0') != std::string::npos) {
    return errs::fail("video: invalid member name");
  }
  for (const std::string& part : split(m)) {
    if (part.empty() || part == "." || part == "..")
      return errs::fail("video: invalid member path");
  }
  return m;
}

Result<std::string> cutsceneInstallPath(const std::string& root,
                                        std::span<const std::string> segments) {
  if (root.empty()) return errs::fail("video: no asset root");
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(root, ec);
  if (ec) return errs::fail(errs::pathError("abs", root, errs::fromErrno(ec.value())));
  installpath::Resolver r = installpath::New(abs.string());
  for (std::size_t i = 1; i <= segments.size(); ++i) {
    auto got = r.Resolve(join(segments, i));
    if (!got) {
      if (errs::is(got.error(), errs::ErrNotExist)) {
        return errs::fail(gofmt::sprintf("video: installed %s missing", segments[i - 1]));
      }
      return errs::fail(got.error());
    }
  }
  return r.Path(join(segments, segments.size()));
}

}  // namespace vellmark::video
