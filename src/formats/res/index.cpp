#include "formats/res/index.h"

#include <algorithm>

#include "bytesio/bytesio.h"
#include "formats/res/codepages.h"
#include "gofmt/gofmt.h"
#include "namefold/namefold.h"

namespace vellmark::res::detail {

namespace {

std::string decodeName(const std::uint8_t* p) {
  std::size_t n = 0;
  while (n < NameSize && p[n] != 0) ++n;
  return DecodeCP866(std::span<const std::uint8_t>(p, n));
}

struct Walker {
  const std::vector<RawNode>& nodes;
  std::vector<std::uint8_t> seen;
  std::vector<std::string> paths;  // normalized path of each file node
  std::size_t visited = 0;

  Status walk(std::size_t i, const std::string& parent, int depth) {
    if (depth > DepthGuard) {
      return errs::fail(gofmt::sprintf("res: registry nesting exceeds depth guard %d", DepthGuard));
    }
    if (seen[i]) {
      return errs::fail(
          gofmt::sprintf("res: node %d referenced more than once (non-tree registry)", i));
    }
    seen[i] = 1;
    ++visited;
    const RawNode& n = nodes[i];
    std::string path = parent.empty() ? n.name : parent + "/" + n.name;
    if (n.typ == 1) {
      const std::uint64_t end = std::uint64_t{n.off} + n.size;
      for (std::uint64_t c = n.off; c < end; ++c) {
        VM_CHECK(walk(static_cast<std::size_t>(c), path, depth + 1));
      }
    } else {
      paths[i] = normalize(path);
    }
    return {};
  }
};

}  // namespace

std::string normalize(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  const std::size_t first = s.find_first_not_of('/');
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of('/');
  return namefold::Archive(s.substr(first, last - first + 1));
}

Error readFileMissing(std::string_view path) {
  return errs::pathError("readfile", std::string(path), errs::ErrNotExist);
}

Error readNodeInvalid(std::int64_t index) {
  return errs::pathError("readnode", std::to_string(index), errs::ErrInvalid);
}

const Entry* Index::find(std::string_view path) const {
  auto it = index.find(normalize(path));
  return it == index.end() ? nullptr : &entries[it->second];
}

const RawNode* Index::fileNode(std::int64_t i) const {
  if (i < 0 || static_cast<std::uint64_t>(i) >= nodes.size()) return nullptr;
  const RawNode& n = nodes[static_cast<std::size_t>(i)];
  return n.typ == 0 ? &n : nullptr;
}

NodeTree Index::tree() const {
  NodeTree t;
  t.nodes.reserve(nodes.size());
  for (const RawNode& n : nodes) {
    Node out;
    out.Name = n.name;
    out.Dir = n.typ == 1;
    if (out.Dir) {
      const std::uint64_t end = std::uint64_t{n.off} + n.size;
      out.Children.reserve(n.size);
      for (std::uint64_t c = n.off; c < end; ++c)
        out.Children.push_back(static_cast<std::int64_t>(c));
    } else {
      out.Offset = n.off;
      out.Size = n.size;
    }
    t.nodes.push_back(std::move(out));
  }
  t.roots = roots;
  return t;
}

Result<Header> checkHeader(std::span<const std::uint8_t> header, std::uint64_t length) {
  if (length < HeaderSize || header.size() < HeaderSize) {
    return errs::fail(gofmt::sprintf("res: archive too small: %d bytes", length));
  }
  const std::uint32_t sig = bytesio::le32(header.data());
  if (sig != Signature) return errs::fail(gofmt::sprintf("res: bad signature %#08x", sig));
  Header h{bytesio::le32(header.data() + 16), bytesio::le32(header.data() + 20)};
  if (h.reg_offset < HeaderSize || h.reg_offset > length) {
    return errs::fail(
        gofmt::sprintf("res: regOffset %d outside [%d, %d]", h.reg_offset, HeaderSize, length));
  }
  const std::uint64_t reg_end =
      std::uint64_t{h.reg_offset} + RecordSize * std::uint64_t{h.node_count};
  if (reg_end > length) {
    return errs::fail(
        gofmt::sprintf("res: registry of %d nodes at %d ends at %d, past the archive's %d bytes",
                       h.node_count, h.reg_offset, reg_end, length));
  }
  return h;
}

Status RegistryDecoder::add(std::span<const std::uint8_t> records) {
  const std::uint64_t count = h_.node_count;
  for (std::size_t at = 0; at + RecordSize <= records.size(); at += RecordSize) {
    const std::uint64_t i = out_.nodes.size();
    if (i >= count) return errs::fail(gofmt::sprintf("res: more than %d registry records", count));
    const std::uint8_t* p = records.data() + at;
    RawNode n;
    n.off = bytesio::le32(p + 4);
    n.size = bytesio::le32(p + 8);
    n.typ = bytesio::le32(p + 12);
    const std::uint64_t end = std::uint64_t{n.off} + n.size;
    if (n.typ == 1) {
      if (end > count) {
        return errs::fail(gofmt::sprintf("res: node %d child range [%d, %d) exceeds node count %d",
                                         i, n.off, end, count));
      }
    } else if (n.typ == 0) {
      if (n.off < HeaderSize || end > h_.reg_offset || end > length_) {
        return errs::fail(
            gofmt::sprintf("res: node %d payload [%d, %d) outside data region [%d, %d)", i, n.off,
                           end, HeaderSize, h_.reg_offset));
      }
    } else {
      return errs::fail(gofmt::sprintf("res: node %d has unknown type %d", i, n.typ));
    }
    n.name = decodeName(p + 16);
    out_.nodes.push_back(std::move(n));
  }
  return {};
}

Result<Index> decode(std::span<const std::uint8_t> registry, const Header& h,
                     std::uint64_t length) {
  if (registry.size() < RecordSize * std::uint64_t{h.node_count}) {
    return errs::fail(Error(errs::ErrUnexpectedEOF));
  }
  RegistryDecoder d(h, length);
  VM_CHECK(d.add(registry.first(RecordSize * static_cast<std::size_t>(h.node_count))));
  return d.finish();
}

Result<Index> RegistryDecoder::finish() {
  if (out_.nodes.size() < h_.node_count) return errs::fail(Error(errs::ErrUnexpectedEOF));
  const std::uint64_t count = h_.node_count;
  Index out = std::move(out_);
  out_ = Index{};

  // Children marked by range with a running sum, so overlapping ranges cost nothing extra.
  std::vector<std::int64_t> delta(static_cast<std::size_t>(count) + 1, 0);
  for (const RawNode& n : out.nodes) {
    if (n.typ != 1 || n.size == 0) continue;
    ++delta[n.off];
    --delta[static_cast<std::size_t>(std::uint64_t{n.off} + n.size)];
  }
  std::int64_t covered = 0;
  for (std::size_t i = 0; i < out.nodes.size(); ++i) {
    covered += delta[i];
    if (covered == 0) out.roots.push_back(static_cast<std::int64_t>(i));
  }

  Walker w{out.nodes, std::vector<std::uint8_t>(out.nodes.size(), 0),
           std::vector<std::string>(out.nodes.size())};
  for (std::int64_t r : out.roots) VM_CHECK(w.walk(static_cast<std::size_t>(r), "", 0));
  if (w.visited < out.nodes.size()) {
    return errs::fail(gofmt::sprintf("res: %d of %d nodes unreachable from any root",
                                     out.nodes.size() - w.visited, out.nodes.size()));
  }

  for (std::size_t i = 0; i < out.nodes.size(); ++i) {
    const RawNode& n = out.nodes[i];
    if (n.typ != 0) continue;
    out.index.emplace(w.paths[i], out.entries.size());  // the first of equal paths wins
    out.entries.push_back(Entry{std::move(w.paths[i]), n.off, n.size});
  }
  return out;
}

}  // namespace vellmark::res::detail
