#include "formats/res/archive.h"

#include <algorithm>
#include <ostream>

#include "formats/res/index.h"
#include "platform/hostread.h"

namespace vellmark::res {

namespace {

const detail::Index& emptyIndex() {
  static const detail::Index empty;
  return empty;
}

Bytes slice(const Bytes& data, std::int64_t off, std::int64_t size) {
  const auto b = data.begin() + static_cast<std::ptrdiff_t>(off);
  return Bytes(b, b + static_cast<std::ptrdiff_t>(size));
}

// A read that came back short: the host's end-of-file failure.
Result<void> readExactly(platform::File& f, std::uint64_t off, std::span<std::uint8_t> buf) {
  VM_TRY(const std::size_t n, f.readAt(off, buf));
  if (n < buf.size()) return errs::fail(Error(n == 0 ? errs::ErrEOF : errs::ErrUnexpectedEOF));
  return {};
}

}  // namespace

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << e.Path << " @" << e.Offset << " +" << e.Size << "}";
}

Result<Archive> OpenBytes(Bytes data) {
  VM_TRY(const detail::Header h, detail::checkHeader(data, data.size()));
  const auto registry = std::span<const std::uint8_t>(data).subspan(h.reg_offset);
  VM_TRY(detail::Index idx, detail::decode(registry, h, data.size()));
  Archive a;
  a.data = std::make_shared<const Bytes>(std::move(data));
  a.idx = std::make_shared<const detail::Index>(std::move(idx));
  return a;
}

Result<Archive> Open(const std::string& path) {
  VM_TRY(Bytes data, platform::readHostFile(path));
  return OpenBytes(std::move(data));
}

std::vector<Entry> Archive::Entries() const {
  return idx ? idx->entries : std::vector<Entry>{};
}

Result<Bytes> Archive::ReadFile(std::string_view path) const {
  const Entry* e = idx ? idx->find(path) : nullptr;
  if (e == nullptr) return errs::fail(detail::readFileMissing(path));
  return slice(*data, e->Offset, e->Size);
}

NodeTree Archive::Tree() const {
  return (idx ? *idx : emptyIndex()).tree();
}

Result<Bytes> Archive::ReadNode(std::int64_t index) const {
  const detail::RawNode* n = idx ? idx->fileNode(index) : nullptr;
  if (n == nullptr) return errs::fail(detail::readNodeInvalid(index));
  return slice(*data, n->off, n->size);
}

Result<FileArchive> OpenFileIndex(const std::string& path) {
  // The file is closed on every exit when f goes out of scope.
  VM_TRY(platform::FilePtr f, platform::openHost(path));
  VM_TRY(const platform::FileInfo info, f->stat());
  // A folder, pipe or device has no registry at its end to seek to.
  if (!info.isRegular()) {
    return errs::fail(errs::pathError("read", path, Error(platform::ErrNotFile)));
  }
  const std::uint64_t length = info.size < 0 ? 0 : static_cast<std::uint64_t>(info.size);

  std::uint8_t header[HeaderSize] = {};
  if (length >= HeaderSize) VM_CHECK(readExactly(*f, 0, header));
  VM_TRY(const detail::Header h, detail::checkHeader(header, length));
  // Read and checked a slice at a time: a count that promises more records than are sound
  // costs only the sound ones before the first bad one.
  constexpr std::uint64_t kSliceRecords = 2048;
  detail::RegistryDecoder decoder(h, length);
  Bytes slice_bytes;
  for (std::uint64_t done = 0; done < h.node_count;) {
    const std::uint64_t n = std::min<std::uint64_t>(kSliceRecords, h.node_count - done);
    slice_bytes.resize(static_cast<std::size_t>(RecordSize * n));
    VM_CHECK(readExactly(*f, h.reg_offset + RecordSize * done, slice_bytes));
    VM_CHECK(decoder.add(slice_bytes));
    done += n;
  }
  VM_TRY(detail::Index idx, decoder.finish());
  VM_CHECK(f->close());

  FileArchive a;
  a.path = path;
  a.idx = std::make_shared<const detail::Index>(std::move(idx));
  return a;
}

std::vector<Entry> FileArchive::Entries() const {
  return idx ? idx->entries : std::vector<Entry>{};
}

NodeTree FileArchive::Tree() const {
  return (idx ? *idx : emptyIndex()).tree();
}

Result<Bytes> FileArchive::ReadFile(std::string_view p) const {
  const Entry* e = idx ? idx->find(p) : nullptr;
  if (e == nullptr) return errs::fail(detail::readFileMissing(p));
  return readAt(p, e->Offset, e->Size);
}

Result<Bytes> FileArchive::ReadNode(std::int64_t index) const {
  const detail::RawNode* n = idx ? idx->fileNode(index) : nullptr;
  if (n == nullptr) return errs::fail(detail::readNodeInvalid(index));
  return readAt(n->name, n->off, n->size);
}

Result<Bytes> FileArchive::readAt(std::string_view shown, std::int64_t off,
                                  std::int64_t size) const {
  auto fail = [&](Error cause) {
    return errs::fail(errs::pathError("readfile", std::string(shown), std::move(cause)));
  };
  auto f = platform::openHost(path);
  if (!f) return fail(std::move(f).error());
  Bytes out(static_cast<std::size_t>(size));
  auto n = (*f)->readAt(static_cast<std::uint64_t>(off), out);
  if (!n) return fail(std::move(n).error());
  if (*n < out.size()) return fail(Error(errs::ErrUnexpectedEOF));
  return out;
}

}  // namespace vellmark::res
