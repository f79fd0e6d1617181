#include "shopstock/stack.h"

#include <gtest/gtest.h>

#include <string>

namespace vellmark::shopstock {
namespace {

class FixedDraws final : public Source {
 public:
  explicit FixedDraws(std::vector<std::int64_t> answers) : answers_(std::move(answers)) {}
  std::int64_t Intn(std::int64_t n) override {
    asked.push_back(n);
    return next_ < answers_.size() ? answers_[next_++] : 0;
  }
  std::vector<std::int64_t> asked;

 private:
  std::vector<std::int64_t> answers_;
  std::size_t next_ = 0;
};

struct Entry {
  std::string key;
  int count = 0;
  bool open = true;  // takes items in
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Hooks {
  int same = 0, takes = 0, order = 0;
};

Stack<Entry, std::string> summingStack(Hooks& h) {
  Stack<Entry, std::string> s;
  s.Key = [](const Entry& e) { return e.key; };
  s.Same = [&h](const Entry&, const Entry&) {
    ++h.same;
    return true;
  };
  s.Takes = [&h](const Entry& entry, const Entry&) {
    ++h.takes;
    return entry.open;
  };
  s.Add = [](const Entry& entry, const Entry& item) {
    Entry e = entry;
    e.count += item.count;
    return e;
  };
  s.Order = [&h](std::vector<Entry>&) { ++h.order; };
  return s;
}

TEST(ShelfInsert, JoinsEqualItemsAndAppendsTheRest) {
  struct Case {
    const char* name;
    std::vector<Entry> shelf;
    std::vector<Entry> items;
    std::vector<Entry> want;
    int want_order;
  };
  const Case cases[] = {
      {"no items", {{"a", 1}}, {}, {{"a", 1}}, 0},
      {"joins an equal entry", {{"a", 1}, {"b", 2}}, {{"b", 5}}, {{"a", 1}, {"b", 7}}, 0},
      {"first refuses, second takes",
       {{"a", 1, false}, {"a", 2}},
       {{"a", 4}},
       {{"a", 1, false}, {"a", 6}},
       0},
      {"two equal items make one entry", {}, {{"c", 1}, {"c", 2}}, {{"c", 3}}, 1},
      {"refused everywhere: a new entry",
       {{"a", 1, false}},
       {{"a", 3}},
       {{"a", 1, false}, {"a", 3}},
       1},
  };
  for (const Case& c : cases) {
    Hooks h;
    EXPECT_EQ(Insert(summingStack(h), c.shelf, c.items), c.want) << c.name;
    EXPECT_EQ(h.order, c.want_order) << c.name;
  }
}

TEST(ShelfInsert, CopiesNewEntriesAndAsksSameBeforeTakes) {
  Hooks h;
  auto s = summingStack(h);
  s.Same = [&h](const Entry& entry, const Entry& item) {
    ++h.same;
    return entry.count == item.count;
  };
  s.Copy = [](const Entry& item) {
    Entry e = item;
    e.key += "'";
    return e;
  };
  // The copy's key differs from the item's; the position is still listed under the item's key.
  auto shelf = Insert(s, {{"a", 2}}, {{"a", 3}, {"a", 3}});
  EXPECT_EQ(shelf, (std::vector<Entry>{{"a", 2}, {"a'", 6}}));
  // The first item: Same fails on the old entry, so Takes is not asked. The second: Same fails
  // on the old entry, then passes on the new one and Takes is asked once.
  EXPECT_EQ(h.same, 3);
  EXPECT_EQ(h.takes, 1);
}

TEST(ShelfInsert, MergesAsksNothingMoreForDifferentKeys) {
  Hooks h;
  auto s = summingStack(h);
  EXPECT_FALSE(s.Merges({"a", 1}, {"b", 1}));
  EXPECT_EQ(h.same + h.takes, 0);
  EXPECT_TRUE(s.Merges({"a", 1}, {"a", 1}));
  EXPECT_FALSE(s.Merges({"a", 1, false}, {"a", 1}));
}

TEST(StackKinds, DrawCountsWithinEachKind) {
  struct Case {
    StackKind kind;
    std::int64_t extra;
    std::int64_t answer;
    std::int64_t want_n;
    std::int64_t want;
  };
  const Case cases[] = {
      {StackKind::Plenty, 7, 0, 50, 51},       {StackKind::Plenty, 7, 49, 50, 100},
      {StackKind::PlentyOnce, 0, 49, 50, 100}, {StackKind::Single, 0, 0, 1, 1},
      {StackKind::Single, 3, 3, 4, 4},
  };
  for (const Case& c : cases) {
    FixedDraws s({c.answer});
    EXPECT_EQ(Draw(c.kind, s, c.extra), c.want);
    EXPECT_EQ(s.asked, std::vector<std::int64_t>{c.want_n});
  }
  EXPECT_TRUE(Row(StackKind::PlentyOnce).Once);
  EXPECT_FALSE(Row(StackKind::Plenty).Once);
}

TEST(StackKinds, FillingKeepsOnceStacksAsMade) {
  Hooks h;
  auto s = summingStack(h);
  std::function<std::pair<StackKind, bool>(const Entry&)> kind = [](const Entry& e) {
    return std::pair{e.key == "once" ? StackKind::PlentyOnce : StackKind::Single, true};
  };
  s.Add = Filling<Entry>(kind, s.Add);
  auto shelf = Insert(s, {}, {{"once", 60}, {"once", 70}, {"plain", 1}, {"plain", 2}});
  EXPECT_EQ(shelf, (std::vector<Entry>{{"once", 60}, {"plain", 3}}));
}

}  // namespace
}  // namespace vellmark::shopstock
