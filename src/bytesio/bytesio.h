// Bounds-checked little-endian reading and writing of byte buffers.
//
// Reader never reads past its span: every read returns false (and leaves the position where
// it was) when the bytes are not there, so a decoder words its own failure with the offsets.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::bytesio {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

inline ByteSpan asBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
inline std::string_view asText(ByteSpan b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// Unchecked loads from a pointer the caller has bounds-checked.
inline std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// True when [off, off+n) lies inside a buffer of `size` bytes (computed without overflow).
inline bool fits(std::uint64_t size, std::uint64_t off, std::uint64_t n) {
  return off <= size && n <= size - off;
}

class Reader {
 public:
  Reader() = default;
  explicit Reader(ByteSpan data, std::size_t pos = 0) : data_(data), pos_(pos) {}

  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return pos_ <= data_.size() ? data_.size() - pos_ : 0; }
  bool atEnd() const { return pos_ >= data_.size(); }
  bool can(std::uint64_t n) const { return fits(data_.size(), pos_, n); }
  ByteSpan data() const { return data_; }

  bool seek(std::uint64_t pos) {
    if (pos > data_.size()) return false;
    pos_ = static_cast<std::size_t>(pos);
    return true;
  }
  bool skip(std::uint64_t n) {
    if (!can(n)) return false;
    pos_ += static_cast<std::size_t>(n);
    return true;
  }

  bool u8(std::uint8_t& v) {
    return load(v, 1, [](const std::uint8_t* p) { return p[0]; });
  }
  bool u16(std::uint16_t& v) { return load(v, 2, le16); }
  bool u32(std::uint32_t& v) { return load(v, 4, le32); }
  bool u64(std::uint64_t& v) { return load(v, 8, le64); }
  bool i8(std::int8_t& v) { return cast(v, &Reader::u8); }
  bool i16(std::int16_t& v) { return cast(v, &Reader::u16); }
  bool i32(std::int32_t& v) { return cast(v, &Reader::u32); }
  bool i64(std::int64_t& v) { return cast(v, &Reader::u64); }
  bool f32(float& v) {
    std::uint32_t b;
    if (!u32(b)) return false;
    v = std::bit_cast<float>(b);
    return true;
  }
  bool f64(double& v) {
    std::uint64_t b;
    if (!u64(b)) return false;
    v = std::bit_cast<double>(b);
    return true;
  }
  // A view of the next n bytes.
  bool bytes(std::uint64_t n, ByteSpan& out) {
    if (!can(n)) return false;
    out = data_.subspan(pos_, static_cast<std::size_t>(n));
    pos_ += static_cast<std::size_t>(n);
    return true;
  }

 private:
  template <class T, class F>
  bool load(T& v, std::size_t n, F f) {
    if (!can(n)) return false;
    v = static_cast<T>(f(data_.data() + pos_));
    pos_ += n;
    return true;
  }
  template <class S, class U>
  bool cast(S& v, bool (Reader::*read)(U&)) {
    U u;
    if (!(this->*read)(u)) return false;
    v = static_cast<S>(u);
    return true;
  }

  ByteSpan data_;
  std::size_t pos_ = 0;
};

class Writer {
 public:
  Writer() = default;
  explicit Writer(std::size_t reserve) { buf_.reserve(reserve); }

  void u8(std::uint8_t v) { buf_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void u64(std::uint64_t v) {
    u32(static_cast<std::uint32_t>(v));
    u32(static_cast<std::uint32_t>(v >> 32));
  }
  void i8(std::int8_t v) { u8(static_cast<std::uint8_t>(v)); }
  void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void bytes(ByteSpan b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
  void bytes(std::string_view s) { bytes(asBytes(s)); }
  void zeros(std::size_t n) { buf_.insert(buf_.end(), n, 0); }

  // Overwrites bytes already written (the offset must lie inside what was written).
  void putU32At(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      buf_.at(off + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
  }
  void putU16At(std::size_t off, std::uint16_t v) {
    buf_.at(off) = static_cast<std::uint8_t>(v);
    buf_.at(off + 1) = static_cast<std::uint8_t>(v >> 8);
  }

  std::size_t size() const { return buf_.size(); }
  const Bytes& data() const { return buf_; }
  Bytes take() { return std::move(buf_); }

 private:
  Bytes buf_;
};

}  // namespace vellmark::bytesio
