// Shelf order: flagged items first, then by kind, group and price. Equal keys keep their
// order under the stable sort, or land where the classic run-time library quicksort puts them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace vellmark::shopstock {

using SortKeys = std::vector<std::int64_t>;

namespace detail {

// Element by element, the first difference decides; a prefix comes first.
int compareKeys(const SortKeys& a, const SortKeys& b);

// The run-time library's quicksort over positions lo..hi inclusive, swap for swap.
void crtSort(std::int64_t lo, std::int64_t hi,
             const std::function<int(std::int64_t, std::int64_t)>& compare,
             const std::function<void(std::int64_t, std::int64_t)>& swap);

}  // namespace detail

// Sorts the elements in place by their key lists, computed once per element. crt selects the
// run-time library's quicksort; otherwise equal keys keep their order.
template <class E>
void SortBy(std::vector<E>& elements, const std::function<SortKeys(const E&)>& key,
            bool crt = false) {
  if (elements.size() < 2) return;
  std::vector<std::pair<E, SortKeys>> entries;
  entries.reserve(elements.size());
  for (E& e : elements) {
    SortKeys k = key(e);
    entries.emplace_back(std::move(e), std::move(k));
  }
  if (crt) {
    detail::crtSort(
        0, static_cast<std::int64_t>(entries.size()) - 1,
        [&](std::int64_t i, std::int64_t j) {
          return detail::compareKeys(entries[static_cast<std::size_t>(i)].second,
                                     entries[static_cast<std::size_t>(j)].second);
        },
        [&](std::int64_t i, std::int64_t j) {
          std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
        });
  } else {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return detail::compareKeys(a.second, b.second) < 0;
    });
  }
  for (std::size_t i = 0; i < entries.size(); ++i) elements[i] = std::move(entries[i].first);
}

template <class T>
struct ShelfOrder {
  std::function<bool(const T&)> Flag;
  std::function<int(const T&)> Kind;
  std::function<int(const T&)> Group;  // asked only for items of kind 1
  std::function<std::int64_t(const T&)> Price;
  bool CRT = false;

  // The sort keys of an item.
  SortKeys Keys(const T& item) const {
    const std::int64_t flag = Flag(item) ? 0 : 1;
    const int kind = Kind(item);
    const std::int64_t group = kind == 1 ? Group(item) : 0;
    return {flag, kind, group, Price(item)};
  }

  // The positions of the items in shelf order; the items are not moved.
  std::vector<int> Indices(const std::vector<T>& items) const {
    std::vector<int> positions(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) positions[i] = static_cast<int>(i);
    SortBy<int>(
        positions, [&](const int& p) { return Keys(items[static_cast<std::size_t>(p)]); }, CRT);
    return positions;
  }

  void Sort(std::vector<T>& items) const {
    const std::vector<int> positions = Indices(items);
    const std::vector<T> copy = items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      items[i] = copy[static_cast<std::size_t>(positions[i])];
    }
  }
};

}  // namespace vellmark::shopstock
