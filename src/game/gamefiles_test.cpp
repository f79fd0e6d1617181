#include "game/gamefiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "codepage/codepage.h"
#include "game/itemnames.h"
#include "testkit/itemname_builder.h"
#include "testkit/mem_source.h"

namespace vellmark::game {
namespace {

std::string str(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

TEST(FilesOf, SecondGameOnlyForItsIdentifier) {
  EXPECT_EQ(filesOf("kes2").game, "kes2");
  EXPECT_EQ(filesOf("kes2").itemPacket, "world/data/itemname.pkt");
  EXPECT_EQ(filesOf("kes2").table.ArmorRaw, 14);
  for (const char* id : {"kes1", "", "kes3"}) {
    const gameFiles& f = filesOf(id);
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
  EXPECT_EQ(str(*raw), "Raw \xa0 bytes");
  EXPECT_FALSE(first.eventText(&src, e1, 2, 8));

  // A longer key earlier in the file does not hide the event's own section.
  auto three = second.eventText(&src, e2, 5, 3);
  ASSERT_TRUE(three);
  EXPECT_EQ(str(*three), "Three\r\n");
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

TEST(ItemNames, KeysPairWithLines) {
  testkit::MemSource src;
  src.put("keys.bin", std::string("\x01\x01\x02\x01\x03\x01\x04", 7));
  src.put("main/text/itemname.txt", "one\r\ntwo\r\nthree\r\nfour\r\nfive");
  auto names = readItemNamesAt(&src, "keys.bin", {});
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (ItemNames{{0x0101, "one"}, {0x0102, "two"}, {0x0103, "three"}}));

  // A repeated key takes the later line; an empty line names nothing; the last line needs no
  // line end.
  const auto keys = testkit::itemCodes({7, 8, 7, 8, 9});
  src.put("keys.bin", std::string(keys.begin(), keys.end()));
  src.put("main/text/itemname.txt", "a\r\nb\nc\r\n\r\nlast");
  EXPECT_EQ(*readItemNamesAt(&src, "keys.bin", {}), (ItemNames{{7, "c"}, {8, "b"}, {9, "last"}}));
  src.put("main/text/itemname.txt", "a\nb\nc\nd\ne\n");
  EXPECT_EQ(readItemNamesAt(&src, "keys.bin", {})->at(9), "e");

  EXPECT_FALSE(readItemNamesAt(&src, "none.bin", {}));
  EXPECT_FALSE(readItemNamesAt(nullptr, "keys.bin", {}));
  src.files.erase("main/text/itemname.txt");
  EXPECT_FALSE(readItemNamesAt(&src, "keys.bin", {}));
}

TEST(ItemNames, SecondGameRussianNamesBecomeFontBytes) {
  testkit::MemSource src;
  src.put("keys.bin", std::string("\x01\x01", 2));
  const std::string raw = *codepage::encode(codepage::Page::CP1251, "\u041c\u0435\u0447\r\n");
  src.put("main/text/itemname.txt", raw);
  auto names = readItemNamesAt(&src, "keys.bin", TextCode{1251, 866, 0});
  ASSERT_TRUE(names);
  EXPECT_EQ(names->at(0x0101), *codepage::encode(codepage::Page::CP866, "\u041c\u0435\u0447"));
  EXPECT_EQ(readItemNamesAt(&src, "keys.bin", TextCode{})->at(0x0101), raw.substr(0, 3));
}

}  // namespace
}  // namespace vellmark::game
