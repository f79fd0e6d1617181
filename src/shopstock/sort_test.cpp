#include "shopstock/sort.h"

#include <gtest/gtest.h>

#include <random>

namespace vellmark::shopstock {
namespace {

// The run-time library's quicksort written out plainly over a vector of (key, position)
// pairs, recursing into both sides, as an independent oracle.
void classicQuicksort(std::vector<std::pair<int, int>>& v, int lo, int hi) {
  auto cmp = [&](int a, int b) { return v[a].first < v[b].first ? -1 : (v[a].first > v[b].first); };
  if (hi <= lo) return;
  if (hi - lo + 1 <= 8) {
    for (int top = hi; top > lo; --top) {
      int max = lo;
      for (int p = lo + 1; p <= top; ++p) {
        if (cmp(p, max) > 0) max = p;
      }
      std::swap(v[max], v[top]);
    }
    return;
  }
  std::swap(v[lo], v[lo + (hi - lo + 1) / 2]);
  int l = lo, h = hi + 1;
  while (true) {
    do ++l;
    while (l <= hi && cmp(l, lo) <= 0);
    do --h;
    while (h > lo && cmp(h, lo) >= 0);
    if (h < l) break;
    std::swap(v[l], v[h]);
  }
  std::swap(v[lo], v[h]);
  classicQuicksort(v, lo, h - 1);
  classicQuicksort(v, l, hi);
}

std::vector<int> crtPositions(const std::vector<int>& keys) {
  std::vector<int> pos(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) pos[i] = static_cast<int>(i);
  SortBy<int>(
      pos, [&](const int& p) { return SortKeys{keys[static_cast<std::size_t>(p)]}; }, true);
  return pos;
}

TEST(CrtSort, EqualKeysLandWhereTheQuicksortPutsThem) {
  struct Case {
    std::vector<int> keys;
    std::vector<int> want;
  };
  const Case cases[] = {
      {{0, 0, 0}, {1, 2, 0}},
      {std::vector<int>(9, 0), {4, 1, 2, 3, 0, 5, 6, 7, 8}},
      {std::vector<int>(10, 0), {5, 1, 2, 3, 4, 0, 6, 7, 8, 9}},
      {{3, 1, 2, 3, 1}, {1, 4, 2, 3, 0}},
      {{}, {}},
      {{5}, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(crtPositions(c.keys), c.want);
}

TEST(CrtSort, MatchesThePlainTranscriptionOnRandomInputs) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    const int n = static_cast<int>(rng() % 70);
    const int spread = 1 + static_cast<int>(rng() % 6);  // few distinct keys: many ties
    std::vector<int> keys(static_cast<std::size_t>(n));
    for (int& k : keys) k = static_cast<int>(rng() % static_cast<unsigned>(spread));
    std::vector<std::pair<int, int>> oracle;
    for (int i = 0; i < n; ++i) oracle.emplace_back(keys[static_cast<std::size_t>(i)], i);
    classicQuicksort(oracle, 0, n - 1);
    std::vector<int> want;
    for (auto& [k, p] : oracle) want.push_back(p);
    ASSERT_EQ(crtPositions(keys), want) << "round " << round;
  }
}

TEST(SortBy, StableSortKeepsEqualKeysInOrderAndComparesPrefixesFirst) {
  std::vector<std::vector<std::int64_t>> keys = {{2}, {1, 5}, {1}, {2}, {1, 5}, {0, 9, 9}};
  std::vector<int> pos = {0, 1, 2, 3, 4, 5};
  int calls = 0;
  SortBy<int>(pos, [&](const int& p) {
    ++calls;
    return keys[static_cast<std::size_t>(p)];
  });
  EXPECT_EQ(pos, (std::vector<int>{5, 2, 1, 4, 0, 3}));
  EXPECT_EQ(calls, 6);
}

struct Ware {
  bool flag;
  int kind;
  int group;
  std::int64_t price;
};

struct Asked {
  int flag = 0, kind = 0, group = 0, price = 0;
};

ShelfOrder<Ware> wareOrder(Asked& a, bool crt) {
  ShelfOrder<Ware> o;
  o.Flag = [&a](const Ware& w) {
    ++a.flag;
    return w.flag;
  };
  o.Kind = [&a](const Ware& w) {
    ++a.kind;
    return w.kind;
  };
  o.Group = [&a](const Ware& w) {
    ++a.group;
    return w.group;
  };
  o.Price = [&a](const Ware& w) {
    ++a.price;
    return w.price;
  };
  o.CRT = crt;
  return o;
}

TEST(ShelfOrder, FlagThenKindThenGroupForKindOneThenPrice) {
  const std::vector<Ware> wares = {
      {false, 0, 0, 1},   // unflagged: after every flagged item
      {true, 2, 9, 500},  // kind 2: its group is never asked
      {true, 2, 1, 100},  //
      {true, 1, 5, 10},   // kind 1, group 5
      {true, 1, 1, 900},  // kind 1, group 1: before group 5 though dearer
  };
  for (bool crt : {false, true}) {
    Asked a;
    EXPECT_EQ(wareOrder(a, crt).Indices(wares), (std::vector<int>{4, 3, 2, 1, 0})) << crt;
    EXPECT_EQ(a.flag, 5);
    EXPECT_EQ(a.kind, 5);
    EXPECT_EQ(a.price, 5);
    EXPECT_EQ(a.group, 2);
  }
  Asked a;
  std::vector<Ware> sorted = wares;
  wareOrder(a, false).Sort(sorted);
  EXPECT_EQ(sorted[0].price, 900);
  EXPECT_EQ(sorted[4].price, 1);

  Asked none;
  EXPECT_TRUE(wareOrder(none, true).Indices({}).empty());
  EXPECT_EQ(wareOrder(none, true).Indices({wares[0]}), std::vector<int>{0});
  EXPECT_EQ(none.flag + none.kind + none.group + none.price, 0);
}

}  // namespace
}  // namespace vellmark::shopstock
