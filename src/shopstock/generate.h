// Stock generation: a profile of categories, each a bundle of rules, turned into one list of
// stocked items per category by random draws within bounds, with an optional multiplier that
// repeats the draws. The procedure knows nothing of items or games; the rules do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shopstock/source.h"

namespace vellmark::shopstock {

// Limits of one pass of draws, as functions of the number of items wanted. Absent or negative
// means no limit.
struct Bound {
  std::function<std::int64_t(std::int64_t)> Attempts;  // draws made plus rejected
  std::function<std::int64_t(std::int64_t)> Failures;  // rejections tolerated
};

template <class C, class T>
struct Category {
  std::function<std::vector<C>(Source&)> Candidates;
  std::function<std::vector<T>(const std::vector<C>&, Source&)> Lead;  // optional
  std::function<std::int64_t(Source&)> Count;
  shopstock::Bound Bound;
  shopstock::Bound Again;
  std::function<bool(const C&)> Redraw;  // optional
  std::int64_t Redraws = 0;
  std::function<std::optional<T>(const C&, Source&)> Make;  // nothing rejects the draw
  std::function<std::vector<T>(std::vector<T>, const std::vector<T>&)> Insert;  // optional
  std::function<std::vector<T>(std::vector<T>, Source&)> Finish;                // optional
};

template <class T>
struct Multiplier {
  int Factor = 0;  // below 2: the draws are made once
  std::function<std::shared_ptr<shopstock::Source>()> Source;
  std::function<std::vector<T>(int, std::vector<T>, std::vector<T>)> Join;
};

template <class C, class T>
struct Profile {
  std::vector<Category<C, T>> Categories;
  std::function<void(std::vector<std::vector<T>>&)> Place;  // optional
  shopstock::Multiplier<T> Multiplier;
  // How an enchantment of a kind an item already carries applies: 0 adds an effect, 1
  // replaces the operand. Read by the profile's own Make, not by Generate.
  std::uint8_t Repeat = 0;
};

namespace detail {

// One pass of draws for one category.
template <class C, class T>
std::vector<T> roll(const Category<C, T>& cat, const Bound& bound, const std::vector<C>& candidates,
                    std::int64_t count, Source& source) {
  const std::int64_t attempts = bound.Attempts ? bound.Attempts(count) : -1;
  const std::int64_t failures = bound.Failures ? bound.Failures(count) : -1;
  const auto n = static_cast<std::int64_t>(candidates.size());
  auto draw = [&]() -> const C& {
    const std::int64_t i = source.Intn(n);
    // A source that breaks its range must not read outside the pool.
    return candidates[static_cast<std::size_t>(i < 0 ? 0 : (i >= n ? n - 1 : i))];
  };
  std::int64_t made = 0;
  std::int64_t rejected = 0;
  std::vector<T> out;
  while (made < count && (attempts < 0 || made + rejected < attempts) &&
         (failures < 0 || rejected <= failures)) {
    const C* c = &draw();
    if (cat.Redraw) {
      for (std::int64_t again = 0; cat.Redraw(*c) && again < cat.Redraws; ++again) c = &draw();
      if (cat.Redraw(*c)) return out;
    }
    if (std::optional<T> item = cat.Make(*c, source)) {
      out.push_back(std::move(*item));
      ++made;
    } else {
      ++rejected;
    }
  }
  return out;
}

}  // namespace detail

// One list of items per category, in the order of the categories.
template <class C, class T>
std::vector<std::vector<T>> Generate(const Profile<C, T>& profile, Source& source) {
  const std::size_t n = profile.Categories.size();
  std::vector<std::vector<T>> result(n);
  std::vector<std::vector<C>> pools(n);
  std::vector<std::int64_t> made_counts(n, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const Category<C, T>& cat = profile.Categories[j];
    pools[j] = cat.Candidates(source);
    std::vector<T> list;
    if (!pools[j].empty()) {
      if (cat.Lead) list = cat.Lead(pools[j], source);
      const std::int64_t wanted = cat.Count(source);
      std::vector<T> made = detail::roll(cat, cat.Bound, pools[j], wanted, source);
      made_counts[j] = static_cast<std::int64_t>(made.size());
      if (cat.Insert) {
        list = cat.Insert(std::move(list), made);
      } else {
        for (T& item : made) list.push_back(std::move(item));
      }
    }
    if (cat.Finish) list = cat.Finish(std::move(list), source);
    result[j] = std::move(list);
  }
  if (profile.Place) profile.Place(result);

  const Multiplier<T>& mult = profile.Multiplier;
  if (mult.Factor < 2 || !mult.Source || !mult.Join) return result;
  std::shared_ptr<Source> extra_source = mult.Source();
  if (!extra_source) return result;
  for (std::size_t j = 0; j < n; ++j) {
    const Category<C, T>& cat = profile.Categories[j];
    if (pools[j].empty() || made_counts[j] <= 0) continue;
    std::vector<T> extras;
    for (int pass = 1; pass < mult.Factor; ++pass) {
      // Each extra pass wants what the first pass made, not what it wanted.
      for (T& item : detail::roll(cat, cat.Again, pools[j], made_counts[j], *extra_source)) {
        extras.push_back(std::move(item));
      }
    }
    std::vector<T> added = cat.Insert ? cat.Insert({}, extras) : extras;
    result[j] = mult.Join(static_cast<int>(j), std::move(result[j]), std::move(added));
  }
  return result;
}

}  // namespace vellmark::shopstock
