#include "testkit/res_builder.h"

#include <memory>
#include <stdexcept>

#include "codepage/codepage.h"

namespace vellmark::testkit {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Tree {
  std::string name;
  bool dir = true;
  std::size_t file = 0;  // index into the input list, for files
  std::vector<std::unique_ptr<Tree>> children;
};

// Places `folder`'s children as one contiguous block, then each child folder's block in turn.
void place(Tree& folder, ResImage& img, const std::vector<std::uint32_t>& offsets,
           const std::vector<ResFile>& files) {
  const std::size_t first = img.nodes.size();
  for (auto& c : folder.children) {
    if (c->dir) {
      img.nodes.push_back(resFolder(c->name, 0, static_cast<std::uint32_t>(c->children.size())));
    } else {
      img.nodes.push_back(resFile(c->name, offsets[c->file],
                                  static_cast<std::uint32_t>(files[c->file].data.size())));
    }
  }
  for (std::size_t i = 0; i < folder.children.size(); ++i) {
    Tree& c = *folder.children[i];
    if (!c.dir) continue;
    img.nodes[first + i].offset = static_cast<std::uint32_t>(img.nodes.size());
    place(c, img, offsets, files);
  }
}

}  // namespace

std::vector<std::uint8_t> bytesOf(std::string_view s) {
  return {s.begin(), s.end()};
}

std::vector<std::uint8_t> resName(std::string_view utf8) {
  auto enc = codepage::encode(codepage::Page::CP866, utf8);
  if (!enc) throw std::invalid_argument("testkit: name has no code page 866 form");
  if (enc->size() > 16) throw std::invalid_argument("testkit: name longer than 16 bytes");
  return bytesOf(*enc);
}

ResNode resFile(std::string_view name, std::uint32_t offset, std::uint32_t size) {
  return ResNode{0, offset, size, 0, resName(name)};
}

ResNode resFolder(std::string_view name, std::uint32_t first_child, std::uint32_t child_count) {
  return ResNode{0, first_child, child_count, 1, resName(name)};
}

std::uint32_t ResImage::addPayload(std::span<const std::uint8_t> payload) {
  const auto off = static_cast<std::uint32_t>(24 + data.size());
  data.insert(data.end(), payload.begin(), payload.end());
  return off;
}

std::uint32_t ResImage::addPayload(std::string_view payload) {
  return addPayload(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

std::vector<std::uint8_t> ResImage::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(24 + data.size() + 32 * nodes.size());
  put32(out, signature);
  put32(out, root_first);
  put32(out, root_count);
  put32(out, root_type);
  put32(out, reg_offset.value_or(static_cast<std::uint32_t>(24 + data.size())));
  put32(out, node_count.value_or(static_cast<std::uint32_t>(nodes.size())));
  out.insert(out.end(), data.begin(), data.end());
  for (const ResNode& n : nodes) {
    if (n.name.size() > 16) throw std::invalid_argument("testkit: node name longer than 16 bytes");
    put32(out, n.reserved);
    put32(out, n.offset);
    put32(out, n.size);
    put32(out, n.type);
    out.insert(out.end(), n.name.begin(), n.name.end());
    out.insert(out.end(), 16 - n.name.size(), 0);
  }
  return out;
}

ResImage resArchiveImage(const std::vector<ResFile>& files) {
  Tree root;
  ResImage img;
  std::vector<std::uint32_t> offsets;
  for (std::size_t i = 0; i < files.size(); ++i) {
    offsets.push_back(img.addPayload(files[i].data));
    Tree* cur = &root;
    std::string_view rest = files[i].path;
    for (;;) {
      const std::size_t slash = rest.find('/');
      const std::string seg(rest.substr(0, slash));
      const bool last = slash == std::string_view::npos;
      Tree* found = nullptr;
      for (auto& c : cur->children) {
        if (c->name == seg && c->dir && !last) found = c.get();
      }
      if (found == nullptr) {
        auto t = std::make_unique<Tree>();
        t->name = seg;
        t->dir = !last;
        t->file = i;
        found = t.get();
        cur->children.push_back(std::move(t));
      }
      if (last) break;
      cur = found;
      rest.remove_prefix(slash + 1);
    }
  }
  place(root, img, offsets, files);
  img.root_count = static_cast<std::uint32_t>(root.children.size());
  return img;
}

std::vector<std::uint8_t> resArchive(const std::vector<ResFile>& files) {
  return resArchiveImage(files).bytes();
}

}  // namespace vellmark::testkit
