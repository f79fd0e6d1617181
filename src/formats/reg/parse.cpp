#include <bit>
#include <cstring>
#include <utility>

#include "bytesio/bytesio.h"
#include "formats/reg/internal.h"
#include "gofmt/gofmt.h"

namespace vellmark::reg {

namespace {

using bytesio::le32;
using detail::Access;
using detail::kHeaderSize;
using detail::kRecordSize;

constexpr int kDepthGuard = 32;
// Values are copied out of the heap; overlapping references could otherwise turn a small
// stream into gigabytes of copies. Each heap byte may be copied once, plus this much more.
constexpr std::uint64_t kOverlapAllowance = 64ull << 20;

bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    };
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

const Node* firstNamed(const std::vector<Node>& nodes, std::string_view name) {
  for (const Node& n : nodes) {
    if (asciiEqualFold(n.Name, name)) return &n;
  }
  return nullptr;
}

struct Linker {
  std::vector<Node>& flat;
  std::vector<bool> visited;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // child ranges of directories

  Result<Node> visit(std::uint32_t j, int depth) {
    if (depth > kDepthGuard) {
      return errs::fail(
          gofmt::sprintf("reg: node %d nests deeper than the depth guard %d", j, kDepthGuard));
    }
    if (visited[j]) {
      return errs::fail(
          gofmt::sprintf("reg: node %d referenced more than once (non-tree registry)", j));
    }
    visited[j] = true;
    Node node = std::move(flat[j]);
    if (node.Dir) {
      const auto [first, count] = ranges[j];
      for (std::uint32_t c = first; c < first + count; ++c) {
        VM_TRY(Node child, visit(c, depth + 1));
        node.Children.push_back(std::move(child));
      }
    }
    return node;
  }
};

}  // namespace

namespace detail {

const Node* lookup(const Reg& reg, std::string_view section, std::string_view key) {
  const Node* sec = firstNamed(reg.Root.Children, section);
  if (sec == nullptr || !sec->Dir) return nullptr;
  return firstNamed(sec->Children, key);
}

}  // namespace detail

Result<Reg> Parse(std::span<const std::uint8_t> stream) {
  const std::uint64_t length = stream.size();
  if (length < kHeaderSize) {
    return errs::fail(gofmt::sprintf("reg: stream too small: %d bytes", length));
  }
  const std::uint8_t* p = stream.data();
  if (const std::uint32_t sig = le32(p); sig != detail::kSignature) {
    return errs::fail(gofmt::sprintf("reg: bad signature %#08x", sig));
  }
  const std::uint32_t first = le32(p + 4);
  const std::uint32_t count = le32(p + 8);
  const std::uint32_t root_kind = le32(p + 12);
  const std::uint32_t n = le32(p + 16);
  const std::uint64_t table_end = kHeaderSize + kRecordSize * n;
  if (length < table_end) {
    return errs::fail(gofmt::sprintf("reg: node table of %d nodes needs %d bytes, stream has %d", n,
                                     table_end, length));
  }
  if (length < table_end + 4) {
    return errs::fail(gofmt::sprintf("reg: heapSize word at %d past the end of a %d-byte stream",
                                     table_end, length));
  }
  const std::uint32_t h = le32(p + table_end);
  const std::uint64_t heap_start = table_end + 4;
  if (length < heap_start + h) {
    return errs::fail(gofmt::sprintf("reg: heap [%d, %d) past the end of a %d-byte stream",
                                     heap_start, heap_start + h, length));
  }
  if (std::uint64_t{first} + count > n) {
    return errs::fail(gofmt::sprintf("reg: root child range [%d, %d) exceeds node count %d", first,
                                     std::uint64_t{first} + count, n));
  }
  const std::uint8_t* heap = p + heap_start;

  std::vector<Node> flat(n);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(n);
  const std::uint64_t copy_budget = std::uint64_t{h} + kOverlapAllowance;
  std::uint64_t copied = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* rec = p + kHeaderSize + kRecordSize * i;
    Node& node = flat[i];
    const std::uint32_t data = le32(rec + 4);
    const std::uint32_t size = le32(rec + 8);
    const std::uint32_t kind = le32(rec + 12);
    const auto* name = reinterpret_cast<const char*>(rec + 16);
    node.Name.assign(name, strnlen(name, 16));
    node.Kind = kind;
    node.Dir = (kind & 1u) != 0;
    node.Type = kind & 0x0Eu;
    Access::index(node) = i;
    Access::rawD(node) = data;
    Access::rawSz(node) = size;
    const std::uint64_t end = std::uint64_t{data} + size;
    auto heap_error = [&] {
      return errs::fail(gofmt::sprintf(
          "reg: node %d heap reference [%d, %d) outside a %d-byte heap", i, data, end, h));
    };
    auto charge = [&](std::uint64_t bytes) -> Status {
      copied += bytes;
      if (copied > copy_budget) {
        return errs::fail(gofmt::sprintf("reg: node %d: values copied from the heap pass %d bytes",
                                         i, copy_budget));
      }
      return {};
    };
    if (node.Dir) {
      if (node.Type != 0) {
        return errs::fail(gofmt::sprintf("reg: node %d: directory kind %#x claims value type %d", i,
                                         kind, node.Type));
      }
      if (end > n) {
        return errs::fail(gofmt::sprintf("reg: node %d child range [%d, %d) exceeds node count %d",
                                         i, data, end, n));
      }
      ranges[i] = {data, size};
      continue;
    }
    switch (node.Type) {
      case TypeString: {
        if (end > h) return heap_error();
        const auto* s = reinterpret_cast<const char*>(heap + data);
        const std::size_t len = strnlen(s, size);
        VM_CHECK(charge(len));
        node.Str.assign(s, len);
        break;
      }
      case TypeInt:
        node.Int = static_cast<std::int32_t>(data);
        break;
      case TypeFloat:
        node.Float = std::bit_cast<double>(std::uint64_t{size} << 32 | data);
        break;
      case TypeIntArray: {
        if (size % 4 != 0) {
          return errs::fail(
              gofmt::sprintf("reg: node %d: int32 array size %d is not a multiple of 4", i, size));
        }
        if (end > h) return heap_error();
        VM_CHECK(charge(size));
        node.Ints.resize(size / 4);
        for (std::uint32_t k = 0; k < size / 4; ++k) {
          node.Ints[k] = static_cast<std::int32_t>(le32(heap + data + 4 * k));
        }
        break;
      }
      case 10:
        return errs::fail(gofmt::sprintf("reg: node %d: unsupported value type %d", i, node.Type));
      default:
        return errs::fail(gofmt::sprintf("reg: node %d: unrecognised value type %d", i, node.Type));
    }
  }

  Reg reg;
  reg.NodeCount = n;
  reg.Root.Kind = root_kind;
  reg.Root.Dir = true;
  Linker linker{flat, std::vector<bool>(n, false), std::move(ranges)};
  for (std::uint32_t j = first; j < first + count; ++j) {
    VM_TRY(Node child, linker.visit(j, 1));
    reg.Root.Children.push_back(std::move(child));
  }
  return reg;
}

Result<std::size_t> Size(std::span<const std::uint8_t> stream) {
  const std::uint64_t length = stream.size();
  if (length < kHeaderSize) {
    return errs::fail(gofmt::sprintf("reg: stream too small: %d bytes", length));
  }
  if (const std::uint32_t sig = le32(stream.data()); sig != detail::kSignature) {
    return errs::fail(gofmt::sprintf("reg: bad signature %#08x", sig));
  }
  const std::uint32_t n = le32(stream.data() + 16);
  const std::uint64_t table_end = kHeaderSize + kRecordSize * n;
  if (length < table_end + 4) {
    return errs::fail(gofmt::sprintf(
        "reg: node table of %d nodes plus the heap-length word needs %d bytes, stream has %d", n,
        table_end + 4, length));
  }
  const std::uint64_t framed = table_end + 4 + le32(stream.data() + table_end);
  if (framed > length) {
    return errs::fail(
        gofmt::sprintf("reg: framing declares %d bytes, stream has %d", framed, length));
  }
  return static_cast<std::size_t>(framed);
}

std::optional<std::string> Reg::GetString(std::string_view section, std::string_view key) const {
  const Node* n = detail::lookup(*this, section, key);
  if (n == nullptr || n->Dir || n->Type != TypeString) return std::nullopt;
  return n->Str;
}

std::optional<std::int32_t> Reg::GetInt(std::string_view section, std::string_view key) const {
  const Node* n = detail::lookup(*this, section, key);
  if (n == nullptr || n->Dir || n->Type != TypeInt) return std::nullopt;
  return n->Int;
}

std::optional<double> Reg::GetFloat(std::string_view section, std::string_view key) const {
  const Node* n = detail::lookup(*this, section, key);
  if (n == nullptr || n->Dir || n->Type != TypeFloat) return std::nullopt;
  return n->Float;
}

std::optional<std::vector<std::int32_t>> Reg::GetIntArray(std::string_view section,
                                                          std::string_view key) const {
  const Node* n = detail::lookup(*this, section, key);
  if (n == nullptr || n->Dir || n->Type != TypeIntArray) return std::nullopt;
  return n->Ints;
}

}  // namespace vellmark::reg
