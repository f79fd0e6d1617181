#include "formats/res/writer.h"

#include <deque>
#include <map>
#include <memory>

#include "bytesio/bytesio.h"
#include "codepage/codepage.h"
#include "formats/res/archive.h"
#include "gofmt/gofmt.h"
#include "namefold/namefold.h"
#include "unitext/unitext.h"

namespace vellmark::res {

namespace {

struct WriteNode {
  std::string path;
  Bytes name;
  bool dir = true;
  const Bytes* data = nullptr;
  std::vector<std::unique_ptr<WriteNode>> children;
  // Children keyed by their name with A-Z folded: finds a twin, and iterates in layout order.
  std::map<Bytes, WriteNode*> by_folded;
};

Error nameError(std::string path, std::string reason) {
  std::string msg = gofmt::sprintf("%s: %s", path, reason);
  return Error(std::move(msg)).withPayload(NameError{std::move(path), std::move(reason)});
}

}  // namespace

Result<Bytes> EncodeName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return errs::fail(gofmt::sprintf("%q is not a name a node can carry", name));
  }
  if (!unitext::valid(name)) return errs::fail("the name is not UTF-8 text");
  if (name.find_first_of("/\\") != std::string_view::npos) {
    return errs::fail("a name holds no path separator");
  }
  Bytes out;
  for (std::string_view rest = name; !rest.empty();) {
    const unitext::Decoded d = unitext::decodeRune(rest);
    rest.remove_prefix(static_cast<std::size_t>(d.width));
    if (d.rune < 0x20 || d.rune == 0x7F) {
      return errs::fail(
          gofmt::sprintf("the name holds the control character %U", gofmt::Rune{d.rune}));
    }
    auto b = codepage::fromRune(codepage::Page::CP866, d.rune);
    if (!b) {
      return errs::fail(
          gofmt::sprintf("the name holds %q, which the archive's code page (CP866) has no byte for",
                         gofmt::Rune{d.rune}));
    }
    out.push_back(*b);
  }
  if (out.size() >= NameSize) {
    return errs::fail(gofmt::sprintf("the name %q is %d bytes; a node name is at most %d", name,
                                     out.size(), NameSize - 1));
  }
  return out;
}

Result<Bytes> Write(std::span<const WriteEntry> entries) {
  WriteNode root;
  for (const WriteEntry& e : entries) {
    WriteNode* cur = &root;
    std::string prefix;
    std::string_view rest = e.Path;
    for (int i = 0;; ++i) {
      const std::size_t slash = rest.find('/');
      const std::string_view seg = rest.substr(0, slash);
      const bool last = slash == std::string_view::npos;
      if (i > 0) prefix += '/';
      prefix += seg;
      // Deeper than this, the reader's depth guard refuses the whole archive.
      if (i >= MaxPathSegments) {
        return errs::fail(nameError(
            prefix, gofmt::sprintf("lies deeper than the %d path segments an archive can carry",
                                   MaxPathSegments)));
      }
      auto encoded = EncodeName(seg);
      if (!encoded) return errs::fail(nameError(prefix, encoded.error().message()));
      Bytes folded = namefold::ArchiveBytes(*encoded);

      WriteNode* next = nullptr;
      if (auto it = cur->by_folded.find(folded); it != cur->by_folded.end()) {
        WriteNode* found = it->second;
        if (found->path != prefix) {
          return errs::fail(nameError(
              prefix, gofmt::sprintf("names the same node as %s: names compare without ASCII case",
                                     found->path)));
        }
        if ((last && !e.Dir) || !found->dir) {
          return errs::fail(nameError(prefix, "is given twice, or as a file and a folder"));
        }
        next = found;
      } else {
        auto n = std::make_unique<WriteNode>();
        n->path = prefix;
        n->name = std::move(*encoded);
        n->dir = !last || e.Dir;
        if (last && !e.Dir) n->data = &e.Data;
        next = n.get();
        cur->by_folded.emplace(std::move(folded), next);
        cur->children.push_back(std::move(n));
      }
      if (last) break;
      cur = next;
      rest.remove_prefix(slash + 1);
    }
  }

  // Breadth first: each folder's children, sorted, as one block.
  struct Placed {
    const WriteNode* node;
    std::uint64_t first_child = 0;
  };
  std::vector<Placed> registry;
  std::deque<std::size_t> queue;  // positions in registry of folders to place (root: none)
  auto placeChildren = [&](const WriteNode& folder) {
    const std::uint64_t first = registry.size();
    for (const auto& [_, child] : folder.by_folded) {
      registry.push_back(Placed{child});
      if (child->dir) queue.push_back(registry.size() - 1);
    }
    return first;
  };
  placeChildren(root);
  while (!queue.empty()) {
    const std::size_t at = queue.front();
    queue.pop_front();
    const std::uint64_t first = placeChildren(*registry[at].node);
    registry[at].first_child = first;
  }

  std::uint64_t size = HeaderSize + RecordSize * std::uint64_t{registry.size()};
  for (const Placed& p : registry) {
    if (!p.node->dir) size += p.node->data->size();
  }
  if (size > 0xFFFFFFFFu) {
    return errs::fail(
        gofmt::sprintf("res: the archive would be %d bytes; the format's offsets reach %d", size,
                       std::uint64_t{0xFFFFFFFFu}));
  }

  bytesio::Writer w(static_cast<std::size_t>(size));
  w.zeros(HeaderSize);
  std::vector<std::uint32_t> offsets(registry.size(), 0);
  for (std::size_t i = 0; i < registry.size(); ++i) {
    const WriteNode& n = *registry[i].node;
    if (n.dir) continue;
    offsets[i] = static_cast<std::uint32_t>(w.size());
    w.bytes(*n.data);
  }
  const auto reg_offset = static_cast<std::uint32_t>(w.size());
  w.putU32At(0, Signature);
  w.putU32At(4, 0);
  w.putU32At(8, static_cast<std::uint32_t>(root.children.size()));
  w.putU32At(12, 1);
  w.putU32At(16, reg_offset);
  w.putU32At(20, static_cast<std::uint32_t>(registry.size()));
  for (std::size_t i = 0; i < registry.size(); ++i) {
    const WriteNode& n = *registry[i].node;
    w.u32(0);
    if (n.dir) {
      w.u32(static_cast<std::uint32_t>(registry[i].first_child));
      w.u32(static_cast<std::uint32_t>(n.children.size()));
      w.u32(1);
    } else {
      w.u32(offsets[i]);
      w.u32(static_cast<std::uint32_t>(n.data->size()));
      w.u32(0);
    }
    w.bytes(n.name);
    w.zeros(NameSize - n.name.size());
  }
  return w.take();
}

}  // namespace vellmark::res
