#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/pal/pal.h"
#include "gofmt/gofmt.h"

namespace vellmark::pal {

namespace {

constexpr int kMaxColours = 256;

struct Bucket {
  std::uint32_t key;  // red << 16 | green << 8 | blue
  std::uint64_t count;
};

int channel(std::uint32_t key, int c) {
  return static_cast<int>((key >> (16 - 8 * c)) & 0xFF);
}

struct Box {
  std::vector<Bucket> buckets;
  int range = -1;  // widest channel range; -1 for a box of one bucket, which never splits
  int split_channel = 0;

  void measure() {
    range = -1;
    if (buckets.size() < 2) return;
    for (int c = 0; c < 3; ++c) {
      int lo = 255, hi = 0;
      for (const Bucket& b : buckets) {
        lo = std::min(lo, channel(b.key, c));
        hi = std::max(hi, channel(b.key, c));
      }
      if (hi - lo > range) {
        range = hi - lo;
        split_channel = c;
      }
    }
  }
};

// Straight 8-bit colour of a pixel: a fully transparent pixel counts as black.
std::uint32_t keyOf(image::RGBA8 straight_colour) {
  if (straight_colour.a == 0) return 0;
  return std::uint32_t{straight_colour.r} << 16 | std::uint32_t{straight_colour.g} << 8 |
         straight_colour.b;
}

template <class Image, class StraightAt>
Result<image::Paletted> reduce(const Image& img, int n, StraightAt at) {
  if (n < 1 || n > kMaxColours) {
    return errs::fail(gofmt::sprintf("pal: %d colours, want 1 to %d", n, kMaxColours));
  }
  if (img.empty()) return errs::fail("pal: empty picture");

  std::unordered_map<std::uint32_t, std::uint64_t> histogram;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) ++histogram[keyOf(at(img, x, y))];
  }
  Box first;
  first.buckets.reserve(histogram.size());
  for (const auto& [key, count] : histogram) first.buckets.push_back({key, count});
  std::sort(first.buckets.begin(), first.buckets.end(),
            [](const Bucket& a, const Bucket& b) { return a.key < b.key; });
  first.measure();
  std::vector<Box> boxes;
  boxes.push_back(std::move(first));

  while (boxes.size() < static_cast<std::size_t>(n)) {
    std::size_t chosen = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].range >= 0 && (chosen == boxes.size() || boxes[i].range > boxes[chosen].range)) {
        chosen = i;
      }
    }
    if (chosen == boxes.size()) break;
    Box& box = boxes[chosen];
    const int c = box.split_channel;
    std::sort(box.buckets.begin(), box.buckets.end(), [c](const Bucket& a, const Bucket& b) {
      const int va = channel(a.key, c), vb = channel(b.key, c);
      return va != vb ? va < vb : a.key < b.key;
    });
    std::uint64_t total = 0;
    for (const Bucket& b : box.buckets) total += b.count;
    const std::size_t nb = box.buckets.size();
    std::size_t k = 1;
    std::uint64_t running = box.buckets[0].count;
    while (k < nb - 1 && 2 * running < total) running += box.buckets[k++].count;

    Box tail;
    tail.buckets.assign(box.buckets.begin() + static_cast<std::ptrdiff_t>(k), box.buckets.end());
    box.buckets.resize(k);
    box.measure();
    tail.measure();
    boxes.push_back(std::move(tail));  // may move `box`; it is not used after this
  }

  std::vector<image::RGBA8> palette;
  palette.reserve(boxes.size());
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    std::uint64_t total = 0, sum[3] = {0, 0, 0};
    for (const Bucket& b : boxes[i].buckets) {
      total += b.count;
      for (int c = 0; c < 3; ++c) sum[c] += b.count * static_cast<std::uint64_t>(channel(b.key, c));
      index_of[b.key] = static_cast<std::uint8_t>(i);
    }
    auto mean = [total](std::uint64_t s) {
      return static_cast<std::uint8_t>((s + total / 2) / total);
    };
    palette.push_back(image::RGBA8{mean(sum[0]), mean(sum[1]), mean(sum[2]), 255});
  }

  image::Paletted out = image::Paletted::make(img.width, img.height);
  out.palette = std::move(palette);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) out.setIndex(x, y, index_of.at(keyOf(at(img, x, y))));
  }
  return out;
}

}  // namespace

Result<image::Paletted> Reduce(const image::RGBA& img, int n) {
  return reduce(
      img, n, [](const image::RGBA& i, int x, int y) { return image::straightFloor(i.at(x, y)); });
}

Result<image::Paletted> Reduce(const image::NRGBA& img, int n) {
  return reduce(img, n, [](const image::NRGBA& i, int x, int y) { return i.at(x, y); });
}

Result<image::Paletted> Reduce(const image::Paletted& img, int n) {
  return reduce(img, n, [](const image::Paletted& i, int x, int y) {
    return image::straightFloor(i.at(x, y));
  });
}

}  // namespace vellmark::pal
