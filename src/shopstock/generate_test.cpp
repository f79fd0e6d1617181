#include "shopstock/generate.h"

#include <gtest/gtest.h>

#include <string>

namespace vellmark::shopstock {
namespace {

// Answers from a script and records what was asked.
class ScriptedDraws final : public Source {
 public:
  explicit ScriptedDraws(std::vector<std::int64_t> answers = {}) : answers_(std::move(answers)) {}
  std::int64_t Intn(std::int64_t n) override {
    asked.push_back(n);
    if (next_ >= answers_.size()) return 0;
    const std::int64_t v = answers_[next_++];
    EXPECT_LT(v, n);
    return v;
  }
  std::vector<std::int64_t> asked;

 private:
  std::vector<std::int64_t> answers_;
  std::size_t next_ = 0;
};

using Cat = Category<int, std::string>;

// Candidates 0..n-1, made into their decimal text; every rule counts its calls.
struct Counting {
  int candidates = 0, lead = 0, count = 0, make = 0, finish = 0;
};

Cat countingCategory(int pool, std::int64_t wanted, Counting& calls) {
  Cat c;
  c.Candidates = [pool, &calls](Source&) {
    ++calls.candidates;
    std::vector<int> v(static_cast<std::size_t>(pool));
    for (int i = 0; i < pool; ++i) v[static_cast<std::size_t>(i)] = i;
    return v;
  };
  c.Lead = [&calls](const std::vector<int>&, Source&) {
    ++calls.lead;
    return std::vector<std::string>{"lead"};
  };
  c.Count = [wanted, &calls](Source&) {
    ++calls.count;
    return wanted;
  };
  c.Make = [&calls](const int& x, Source&) -> std::optional<std::string> {
    ++calls.make;
    return std::to_string(x);
  };
  c.Finish = [&calls](std::vector<std::string> list, Source&) {
    ++calls.finish;
    return list;
  };
  return c;
}

TEST(StockGenerate, ProfileWithoutCategoriesStillPlaces) {
  Profile<int, std::string> p;
  int placed = 0;
  p.Place = [&](std::vector<std::vector<std::string>>& r) {
    ++placed;
    EXPECT_TRUE(r.empty());
  };
  ScriptedDraws s;
  EXPECT_TRUE(Generate(p, s).empty());
  EXPECT_EQ(placed, 1);
}

TEST(StockGenerate, FirstPassDrawsLeadsAndFinishes) {
  Counting calls;
  Profile<int, std::string> p;
  p.Categories.push_back(countingCategory(5, 3, calls));
  ScriptedDraws s({4, 0, 2});
  auto r = Generate(p, s);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0], (std::vector<std::string>{"lead", "4", "0", "2"}));
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{5, 5, 5}));
  EXPECT_EQ(calls.finish, 1);
}

TEST(StockGenerate, EmptyPoolSkipsEverythingButFinish) {
  Counting calls, other;
  Profile<int, std::string> p;
  p.Categories.push_back(countingCategory(0, 3, calls));
  p.Categories.push_back(countingCategory(2, 1, other));
  std::int64_t extra_source_calls = 0;
  auto extra = std::make_shared<ScriptedDraws>();
  p.Multiplier.Factor = 3;
  p.Multiplier.Source = [&] {
    ++extra_source_calls;
    return extra;
  };
  std::vector<int> joined;
  p.Multiplier.Join = [&](int j, std::vector<std::string> made, std::vector<std::string> added) {
    joined.push_back(j);
    for (auto& a : added) made.push_back(a);
    return made;
  };
  ScriptedDraws s({1});
  auto r = Generate(p, s);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(r[0].empty());
  EXPECT_EQ(calls.lead + calls.count + calls.make, 0);
  EXPECT_EQ(calls.finish, 1);
  // Only the category with candidates takes part in the extra passes: two more draws of 1.
  EXPECT_EQ(joined, std::vector<int>{1});
  EXPECT_EQ(r[1], (std::vector<std::string>{"lead", "1", "0", "0"}));
  EXPECT_EQ(extra_source_calls, 1);
  EXPECT_EQ(extra->asked, (std::vector<std::int64_t>{2, 2}));
}

TEST(StockGenerate, BoundsEndAPass) {
  struct Case {
    const char* name;
    std::int64_t wanted;
    Bound bound;
    int reject_every;  // 1: every Make rejects; 2: every second one
    int want_draws;
    std::size_t want_made;
  };
  auto tenfold = [](std::int64_t n) { return 10 * n; };
  const Case cases[] = {
      // The failure bound is inclusive: 4 x 10 rejections are tolerated, the 41st ends it.
      {"failures", 4, {nullptr, tenfold}, 1, 41, 0},
      {"negative failures mean none", 3, {nullptr, [](std::int64_t) { return -1; }}, 2, 5, 3},
      {"attempts", 10, {[](std::int64_t n) { return n / 2; }, nullptr}, 2, 5, 3},
      {"no bound", 2, {}, 2, 3, 2},
  };
  for (const Case& c : cases) {
    int makes = 0;
    Cat cat;
    cat.Candidates = [](Source&) { return std::vector<int>{7}; };
    cat.Count = [&](Source&) { return c.wanted; };
    cat.Bound = c.bound;
    cat.Make = [&](const int& x, Source&) -> std::optional<std::string> {
      ++makes;
      if (makes % c.reject_every == 0) return std::nullopt;
      return std::to_string(x);
    };
    Profile<int, std::string> p;
    p.Categories.push_back(cat);
    ScriptedDraws s;
    auto r = Generate(p, s);
    EXPECT_EQ(makes, c.want_draws) << c.name;
    EXPECT_EQ(r[0].size(), c.want_made) << c.name;
  }
}

TEST(StockGenerate, RedrawsReplaceADrawAndCanEndThePass) {
  auto run = [](std::vector<std::int64_t> answers, std::vector<std::string>& out) {
    Cat cat;
    cat.Candidates = [](Source&) { return std::vector<int>{0, 1, 2, 3}; };
    cat.Count = [](Source&) { return 2; };
    cat.Redraw = [](const int& x) { return x < 2; };  // 0 and 1 must be replaced
    cat.Redraws = 3;
    cat.Make = [](const int& x, Source&) -> std::optional<std::string> {
      return std::to_string(x);
    };
    Profile<int, std::string> p;
    p.Categories.push_back(cat);
    ScriptedDraws s(std::move(answers));
    out = Generate(p, s)[0];
    return s.asked.size();
  };
  std::vector<std::string> out;
  // 0 and 1 are replaced by 3; then 2 at once.
  EXPECT_EQ(run({0, 1, 3, 2}, out), 4u);
  EXPECT_EQ(out, (std::vector<std::string>{"3", "2"}));
  // After three replacement draws still needing one, the pass ends with what it made.
  EXPECT_EQ(run({2, 1, 0, 1, 0, 3}, out), 5u);
  EXPECT_EQ(out, std::vector<std::string>{"2"});
}

TEST(StockGenerate, ExtraPassesWantWhatTheFirstPassMade) {
  // Wants 10 from a pool where draws of 0 are rejected: the first pass makes 6 before its
  // failure bound of 1 is passed, so each extra pass wants 6.
  Cat cat;
  cat.Candidates = [](Source&) { return std::vector<int>{0, 1}; };
  cat.Count = [](Source&) { return 10; };
  cat.Bound.Failures = [](std::int64_t) { return 1; };
  cat.Make = [](const int& x, Source&) -> std::optional<std::string> {
    if (x == 0) return std::nullopt;
    return "x";
  };
  std::vector<std::size_t> inserted;
  cat.Insert = [&](std::vector<std::string> list, const std::vector<std::string>& items) {
    inserted.push_back(items.size());
    for (const auto& i : items) list.push_back(i);
    return list;
  };
  Profile<int, std::string> p;
  p.Categories.push_back(cat);
  p.Multiplier.Factor = 3;
  auto extra = std::make_shared<ScriptedDraws>();  // always 1: never rejected
  p.Multiplier.Source = [&] { return extra; };
  std::size_t first_len = 0, added_len = 0;
  p.Multiplier.Join = [&](int, std::vector<std::string> made, std::vector<std::string> added) {
    first_len = made.size();
    added_len = added.size();
    return added;
  };
  ScriptedDraws s({1, 0, 1, 1, 1, 1, 1, 0});
  // The extra source answers 0 (rejected) by default; give it ones.
  extra = std::make_shared<ScriptedDraws>(std::vector<std::int64_t>(12, 1));
  auto r = Generate(p, s);
  EXPECT_EQ(first_len, 6u);
  EXPECT_EQ(added_len, 12u);
  EXPECT_EQ(inserted, (std::vector<std::size_t>{6, 12}));
  EXPECT_EQ(extra->asked.size(), 12u);
  EXPECT_EQ(r[0].size(), 12u);
}

TEST(StockGenerate, MultiplierBelowTwoNeverAsksForItsSource) {
  for (int factor : {0, 1}) {
    Counting calls;
    Profile<int, std::string> p;
    p.Categories.push_back(countingCategory(3, 2, calls));
    p.Multiplier.Factor = factor;
    bool asked = false;
    p.Multiplier.Source = [&]() -> std::shared_ptr<Source> {
      asked = true;
      return nullptr;
    };
    ScriptedDraws s;
    EXPECT_EQ(Generate(p, s)[0].size(), 3u);
    EXPECT_FALSE(asked) << factor;
  }
}

TEST(StockGenerate, CategoryThatMadeNothingTakesNoExtraPass) {
  Cat cat;
  cat.Candidates = [](Source&) { return std::vector<int>{1}; };
  cat.Count = [](Source&) { return 5; };
  cat.Bound.Failures = [](std::int64_t) { return 0; };
  cat.Make = [](const int&, Source&) -> std::optional<std::string> { return std::nullopt; };
  Profile<int, std::string> p;
  p.Categories.push_back(cat);
  p.Multiplier.Factor = 3;
  auto extra = std::make_shared<ScriptedDraws>();
  p.Multiplier.Source = [&] { return extra; };
  bool joined = false;
  p.Multiplier.Join = [&](int, std::vector<std::string> a, std::vector<std::string>) {
    joined = true;
    return a;
  };
  ScriptedDraws s;
  EXPECT_TRUE(Generate(p, s)[0].empty());
  EXPECT_FALSE(joined);
  EXPECT_TRUE(extra->asked.empty());
}

}  // namespace
}  // namespace vellmark::shopstock
