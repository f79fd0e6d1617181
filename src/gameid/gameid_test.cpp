#include "gameid/gameid.h"

#include <gtest/gtest.h>

namespace vellmark::gameid {
namespace {

TEST(GameId, IdentifiersReadBackAndOthersAreRefused) {
  for (GameId g : kGames) EXPECT_EQ(Parse(Name(g)), g);
  EXPECT_NE(Name(GameId::kes1), Name(GameId::kes2));
  for (std::string_view other : {"", "KES2", "kes3", "kes2 ", "kes2-en"}) {
    EXPECT_EQ(Parse(other), std::nullopt) << other;
    EXPECT_EQ(PlayedAs(other), GameId::kes1) << other;
  }
  EXPECT_EQ(PlayedAs(Name(GameId::kes2)), GameId::kes2);
}

TEST(GameId, TablesAreIndexedByGame) {
  PerGame<int> t = {{10, 20}};
  EXPECT_EQ(t[GameId::kes1], 10);
  EXPECT_EQ(t[GameId::kes2], 20);
  t[GameId::kes2] = 21;
  EXPECT_EQ(t.values[1], 21);
}

}  // namespace
}  // namespace vellmark::gameid
