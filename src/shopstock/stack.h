// Shelves and stacks: putting items onto a shelf so that equal items join an existing entry,
// and the three kinds of generated stack that set how many units a stack holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "shopstock/source.h"

namespace vellmark::shopstock {

// How entries of a shelf take items in. K must be ordered (it keys a map); an item joins only
// an entry with an equal key.
template <class T, class K>
struct Stack {
  std::function<K(const T&)> Key;
  std::function<bool(const T&, const T&)> Same;   // optional: (entry, item)
  std::function<bool(const T&, const T&)> Takes;  // optional: (entry, item)
  std::function<T(const T&, const T&)> Add;       // the entry after the item joined it
  std::function<T(const T&)> Copy;                // optional: the new entry made of an item
  std::function<void(std::vector<T>&)> Order;     // optional: after entries were added

  // Whether b would join an entry a.
  bool Merges(const T& a, const T& b) const {
    if (!(Key(a) == Key(b))) return false;
    if (Same && !Same(a, b)) return false;
    return !Takes || Takes(a, b);
  }
};

// The shelf with the items put on it, in order. Merging alone never reorders the shelf.
template <class T, class K>
std::vector<T> Insert(const Stack<T, K>& stack, std::vector<T> shelf, const std::vector<T>& items) {
  std::map<K, std::vector<std::size_t>> positions;
  for (std::size_t p = 0; p < shelf.size(); ++p) positions[stack.Key(shelf[p])].push_back(p);
  bool gained = false;
  for (const T& item : items) {
    std::vector<std::size_t>& listed = positions[stack.Key(item)];
    bool joined = false;
    for (std::size_t p : listed) {
      if (stack.Same && !stack.Same(shelf[p], item)) continue;
      if (stack.Takes && !stack.Takes(shelf[p], item)) continue;
      shelf[p] = stack.Add(shelf[p], item);
      joined = true;
      break;
    }
    if (joined) continue;
    shelf.push_back(stack.Copy ? stack.Copy(item) : item);
    listed.push_back(shelf.size() - 1);
    gained = true;
  }
  if (gained && stack.Order) stack.Order(shelf);
  return shelf;
}

enum class StackKind : std::uint8_t { Plenty = 0, PlentyOnce = 1, Single = 2 };

struct StackRow {
  std::int32_t Least = 0;  // the smallest count
  std::int32_t Span = 0;   // the number of possible counts from Least
  bool Bounded = false;    // the caller may widen the span
  bool Once = false;       // while stock is generated the stack is made once and does not grow
};

const StackRow& Row(StackKind kind);

// Least + Intn(n), n the span (widened by extra for a bounded kind). Always one draw.
std::int64_t Draw(StackKind kind, Source& source, std::int64_t extra);

// The Add used while stock is generated: a stackable item of a Once kind leaves the entry as
// it was; anything else is added by `add`.
template <class T>
std::function<T(const T&, const T&)> Filling(
    std::function<std::pair<StackKind, bool>(const T&)> kind,
    std::function<T(const T&, const T&)> add) {
  return [kind = std::move(kind), add = std::move(add)](const T& entry, const T& item) -> T {
    auto [k, stackable] = kind(item);
    if (stackable && Row(k).Once) return entry;
    return add(entry, item);
  };
}

}  // namespace vellmark::shopstock
