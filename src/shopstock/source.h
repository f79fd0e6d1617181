// The random source every stock decision draws from.
#pragma once

#include <cstdint>
#include <functional>

namespace vellmark::shopstock {

class Source {
 public:
  virtual ~Source() = default;
  // 0..n-1 for n >= 1.
  virtual std::int64_t Intn(std::int64_t n) = 0;
};

// One raw draw of the game's own generator: 0..32767.
using Rand = std::function<std::int32_t()>;

// The game's generator seen as a source: Intn(n) = (n x one raw draw) >> 15, in 64 bits. Every
// call makes exactly one raw draw; without a generator the raw draw reads as 0.
class RawDraw final : public Source {
 public:
  explicit RawDraw(Rand raw) : raw_(std::move(raw)) {}
  std::int64_t Intn(std::int64_t n) override;

 private:
  Rand raw_;
};

}  // namespace vellmark::shopstock
