#include "testkit/reg_builder.h"

#include <bit>
#include <deque>
#include <stdexcept>
#include <utility>

#include "bytesio/bytesio.h"

namespace vellmark::testkit {

std::vector<std::uint8_t> RegImage::bytes() const {
  bytesio::Writer w;
  w.u32(signature);
  w.u32(first);
  w.u32(count);
  w.u32(root_kind);
  w.u32(node_count.value_or(static_cast<std::uint32_t>(records.size())));
  w.u32(0);
  for (const RegRecord& r : records) {
    if (r.name.size() > 16) throw std::invalid_argument("testkit: registry name over 16 bytes");
    w.u32(r.reserved);
    w.u32(r.data);
    w.u32(r.size);
    w.u32(r.kind);
    w.bytes(r.name);
    w.zeros(16 - r.name.size());
  }
  w.u32(heap_length.value_or(static_cast<std::uint32_t>(heap.size())));
  w.bytes(heap);
  return w.take();
}

RegNode RegNode::section(std::string name, std::vector<RegNode> children) {
  RegNode n;
  n.name = std::move(name);
  n.kind = kRegDir;
  n.children = std::move(children);
  return n;
}

RegNode RegNode::str(std::string name, std::string value) {
  RegNode n;
  n.name = std::move(name);
  n.kind = kRegString;
  n.text = std::move(value);
  return n;
}

RegNode RegNode::i32(std::string name, std::int32_t value) {
  RegNode n;
  n.name = std::move(name);
  n.kind = kRegInt;
  n.i32_value = value;
  return n;
}

RegNode RegNode::f64(std::string name, double value) {
  RegNode n;
  n.name = std::move(name);
  n.kind = kRegDouble;
  n.f64_value = value;
  return n;
}

RegNode RegNode::int_array(std::string name, std::vector<std::int32_t> values) {
  RegNode n;
  n.name = std::move(name);
  n.kind = kRegIntArray;
  n.ints = std::move(values);
  return n;
}

RegImage layoutReg(const std::vector<RegNode>& root) {
  RegImage img;
  img.first = 0;
  img.count = static_cast<std::uint32_t>(root.size());
  // Breadth first, so that every directory's children take consecutive records.
  std::deque<const RegNode*> queue;
  for (const RegNode& n : root) queue.push_back(&n);
  std::vector<const RegNode*> order;
  while (!queue.empty()) {
    const RegNode* n = queue.front();
    queue.pop_front();
    order.push_back(n);
    if (n->kind & kRegDir) {
      for (const RegNode& c : n->children) queue.push_back(&c);
    }
  }
  std::uint32_t next_child = static_cast<std::uint32_t>(root.size());
  for (const RegNode* n : order) {
    RegRecord r;
    r.name = n->name;
    r.kind = n->kind;
    if (n->kind & kRegDir) {
      r.data = next_child;
      r.size = static_cast<std::uint32_t>(n->children.size());
      next_child += r.size;
    } else {
      switch (n->kind & 0x0E) {
        case kRegString:
          r.data = static_cast<std::uint32_t>(img.heap.size());
          img.heap.insert(img.heap.end(), n->text.begin(), n->text.end());
          img.heap.push_back(0);
          r.size = static_cast<std::uint32_t>(n->text.size() + 1);
          break;
        case kRegInt:
          r.data = static_cast<std::uint32_t>(n->i32_value);
          break;
        case kRegDouble: {
          const auto bits = std::bit_cast<std::uint64_t>(n->f64_value);
          r.data = static_cast<std::uint32_t>(bits);
          r.size = static_cast<std::uint32_t>(bits >> 32);
          break;
        }
        case kRegIntArray:
          r.data = static_cast<std::uint32_t>(img.heap.size());
          for (std::int32_t v : n->ints) {
            for (int i = 0; i < 4; ++i) {
              img.heap.push_back(
                  static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
            }
          }
          r.size = static_cast<std::uint32_t>(4 * n->ints.size());
          break;
        default:
          throw std::invalid_argument("testkit: registry value type without a layout");
      }
    }
    img.records.push_back(std::move(r));
  }
  return img;
}

std::vector<std::uint8_t> buildReg(const std::vector<RegNode>& root) {
  return layoutReg(root).bytes();
}

}  // namespace vellmark::testkit
