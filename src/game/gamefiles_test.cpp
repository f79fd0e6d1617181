#include "game/gamefiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "testkit/mem_source.h"

namespace vellmark::game {
namespace {

std::string textOf(const vfs::Bytes& b) {
  return std::string(b.begin(), b.end());
}

TEST(FilesOf, SecondGameOnlyForItsIdentifier) {
  EXPECT_EQ(filesOf("kes2").game, "kes2");
  EXPECT_EQ(filesOf("kes2").itemPacket, "world/data/itemname.pkt");
  EXPECT_EQ(filesOf("kes2").table.ArmorRaw, 14);
  for (const char* id : {"kes1", "", "kes3"}) {
    const GameFiles& f = filesOf(id);
    EXPECT_EQ(f.game, "kes1") << id;
    EXPECT_EQ(f.itemNameKeys, "main/text/itemname.bin");
    EXPECT_EQ(f.terrainCosts, "world/data/map.reg");
    EXPECT_TRUE(f.flight.registryRows);
  }
  EXPECT_TRUE(filesOf("kes2").terrainCosts.empty());
  EXPECT_EQ(filesOf("kes2").planeCosts, "world/data/map.reg");
}

TEST(FilesOf, EventTextsOfBothGames) {
  testkit::MemSource src;
  src.put("main/text/battle/m2/event07.txt", "Raw \xa0 bytes");
  src.put("main/text/mission5.txt", "#event30\r\nThirty\r\n#event3\r\nThree\r\n#event4\r\n");
  const auto& first = filesOf("kes1");
  const auto& second = filesOf("kes2");
  const base::Edition& e1 = base::Game("kes1").Edition();
  const base::Edition& e2 = base::Game("kes2").Edition();

  auto raw = first.eventText(&src, e1, 2, 7);
  ASSERT_TRUE(raw);
  EXPECT_EQ(textOf(*raw), "Raw \xa0 bytes");
  EXPECT_FALSE(first.eventText(&src, e1, 2, 8));

  // A longer key earlier in the file does not hide the event's own section.
  auto three = second.eventText(&src, e2, 5, 3);
  ASSERT_TRUE(three);
  EXPECT_EQ(textOf(*three), "Three\r\n");
  EXPECT_FALSE(second.eventText(&src, e2, 5, 4));  // an empty section is no text
  EXPECT_FALSE(second.eventText(&src, e2, 5, 9));
  EXPECT_FALSE(second.eventText(&src, e2, 6, 3));
}

TEST(FilesOf, BriefingsAndSpellBodies) {
  testkit::MemSource src;
  src.put("main/text/battle/m3/briefing.txt", "\r\n  \x8f\xe0\xa8\xa2\xa5\xe2 \r\n");
  const base::Edition& e1 = base::Game("kes1").Edition();
  auto brief = filesOf("kes1").briefing(&src, e1, 3);
  ASSERT_TRUE(brief);
  EXPECT_EQ(*brief, "\u041f\u0440\u0438\u0432\u0435\u0442");
  EXPECT_EQ(*filesOf("kes1").briefing(&src, e1, 4), "");

  auto second = filesOf("kes2").briefing(&src, base::Game("kes2").Edition(), 3);
  ASSERT_FALSE(second);
  EXPECT_TRUE(errs::is(second.error(), ErrSecondBriefingNotBuilt));

  auto high = filesOf("kes2").spellTakesBody(70000);
  ASSERT_TRUE(high);
  EXPECT_FALSE(*high);
  EXPECT_FALSE(filesOf("kes2").spellTakesBody(12));
}

}  // namespace
}  // namespace vellmark::game
