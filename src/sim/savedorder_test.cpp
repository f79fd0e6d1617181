#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "sim/groups.h"
#include "sim/world.h"
#include "testkit/simworld.h"

namespace vellmark::sim {
namespace {

SavedActorOrder orderOf(EntityID id, std::uint32_t state) {
  SavedActorOrder o;
  o.Entity = id;
  o.State = state;
  return o;
}

// The record a plain search over the table finds first.
const SavedActorOrder* plainSearch(const World& w, EntityID id) {
  if (!w.savedGroups) return nullptr;
  const auto& orders = w.savedGroups->Orders;
  const auto it = std::find_if(orders.begin(), orders.end(),
                               [&](const SavedActorOrder& o) { return o.Entity == id; });
  return it == orders.end() ? nullptr : it;
}

void expectPlainAnswers(const World& w, const char* step) {
  SCOPED_TRACE(step);
  for (EntityID id = 0; id <= 16; ++id) {
    const SavedActorOrder* want = plainSearch(w, id);
    EXPECT_EQ(savedOrder(w, id), want) << "unit " << id;
  }
}

World tableWorld() {
  World w = testkit::simWorld({testkit::simUnit(3, 1, 1, 2), testkit::simUnit(5, 2, 1, 2),
                               testkit::simUnit(7, 3, 1, 2)});
  w.savedGroups = SavedGroupState{.Orders = {orderOf(3, 11), orderOf(5, 11), orderOf(7, 12)}};
  return w;
}

// Every change the table can go through, one after another, each followed by lookups of every
// unit: the index never answers differently from a plain search of the records.
TEST(SavedOrderIndex, AnswersLikeAPlainSearchThroughEveryChange) {
  World w = tableWorld();
  expectPlainAnswers(w, "fresh table");
  ASSERT_NE(savedOrder(w, 5), nullptr);
  EXPECT_EQ(savedOrder(w, 5)->State, 11u);
  struct Step {
    const char* name;
    std::function<void(World&)> change;
  };
  const Step steps[] = {
      {"appended", [](World& w) { w.savedGroups->Orders.push_back(orderOf(9, 1)); }},
      {"one dropped, another appended, same size",
       [](World& w) {
         forgetSavedActor(w, 5);
         w.savedGroups->Orders.push_back(orderOf(11, 2));
       }},
      {"two swapped", [](World& w) { std::swap(w.savedGroups->Orders[0], w.savedGroups->Orders[2]); }},
      {"reversed through iterators",
       [](World& w) { std::reverse(w.savedGroups->Orders.begin(), w.savedGroups->Orders.end()); }},
      {"renamed by position", [](World& w) { w.savedGroups->Orders[1].Entity = 4; }},
      {"renamed while iterating",
       [](World& w) {
         for (SavedActorOrder& o : w.savedGroups->Orders) {
           if (o.Entity == 4) o.Entity = 6;
         }
       }},
      {"same size, other units",
       [](World& w) {
         const std::vector<SavedActorOrder> v = {orderOf(12, 1), orderOf(13, 1), orderOf(14, 1),
                                                 orderOf(15, 1)};
         w.savedGroups->Orders.assign(v.begin(), v.end());
       }},
      {"a unit twice: the first record answers",
       [](World& w) {
         w.savedGroups->Orders.push_back(orderOf(13, 7));
         std::swap(w.savedGroups->Orders[0], w.savedGroups->Orders[4]);
       }},
      {"cleared by list", [](World& w) { w.savedGroups->Orders = {orderOf(2, 3)}; }},
      {"table replaced",
       [](World& w) {
         w.savedGroups = SavedGroupState{.Orders = {orderOf(8, 1), orderOf(2, 4), orderOf(3, 5)}};
       }},
      {"table moved out and back",
       [](World& w) {
         SavedGroupState moved = std::move(*w.savedGroups);
         w.savedGroups->Orders.push_back(orderOf(1, 1));
         w.savedGroups = std::move(moved);
       }},
      {"all dropped", [](World& w) { erase_if(w.savedGroups->Orders, [](auto&) { return true; }); }},
      {"refilled", [](World& w) { w.savedGroups->Orders.push_back(orderOf(16, 9)); }},
      {"table gone", [](World& w) { w.savedGroups.reset(); }},
  };
  for (const Step& step : steps) {
    // Look everything up first, so the change meets a built index.
    expectPlainAnswers(w, "before");
    step.change(w);
    expectPlainAnswers(w, step.name);
  }
}

// A copy of a world answers from its own records, and each copy follows its own changes.
TEST(SavedOrderIndex, CopiesAnswerFromTheirOwnRecords) {
  World w = tableWorld();
  expectPlainAnswers(w, "original");
  World copy = w;
  expectPlainAnswers(copy, "copy");
  ASSERT_NE(savedOrder(copy, 7), nullptr);
  EXPECT_NE(savedOrder(copy, 7), savedOrder(w, 7));
  forgetSavedActor(copy, 3);
  copy.savedGroups->Orders.push_back(orderOf(10, 4));
  expectPlainAnswers(copy, "copy changed");
  expectPlainAnswers(w, "original after the copy changed");
  EXPECT_NE(savedOrder(w, 3), nullptr);
  EXPECT_EQ(savedOrder(copy, 3), nullptr);
  w = copy;
  expectPlainAnswers(w, "copied back");
  EXPECT_EQ(savedOrder(w, 10)->State, 4u);
  // Equal tables compare equal whatever their indexes hold: this one has never been looked up.
  SavedGroupState unlooked;
  unlooked.Orders.assign(w.savedGroups->Orders.items().begin(), w.savedGroups->Orders.items().end());
  EXPECT_EQ(unlooked, *w.savedGroups);
  unlooked.Orders.push_back(orderOf(1, 1));
  EXPECT_NE(unlooked, *w.savedGroups);
}

}  // namespace
}  // namespace vellmark::sim
