#include "mapload/herotable.h"

#include <gtest/gtest.h>

#include "data/npccatalogue.h"
#include "data/table.h"
#include "formats/reg/reg.h"
#include "testkit/npcreg_builder.h"
#include "testkit/table_builder.h"

namespace vellmark::mapload {
namespace {

TEST(HeroTable, ComposedCharactersTakeTheirRows) {
  testkit::DataBinBuilder bin;
  std::vector<std::int32_t> p(25);
  p[24] = 501;
  bin.row(testkit::kHumans, {.name = "Ally", .params = p});
  bin.row(testkit::kHumans, {.name = "Ally Again", .params = p});
  auto made = testkit::TableOf(std::move(bin));
  ASSERT_TRUE(made) << made.error().message();
  testkit::NpcReg npcs;
  npcs.npc(21, {.data_bin_id = 501});
  npcs.npc(22, {.data_bin_id = 999});
  npcs.npc(30, {.data_bin_id = 501});
  const auto bytes = npcs.bytes();
  auto reg = reg::Parse(bytes);
  ASSERT_TRUE(reg) << reg.error().message();
  made->NPC = data::LoadNPCCatalog(&*reg).Placement();
  const auto table = std::make_shared<const data::Table>(std::move(*made));

  const auto hero = tableForHero(table, 3, 0);
  ASSERT_NE(hero, table);
  EXPECT_EQ(*hero->composedNPC, (std::map<std::int32_t, int>{{21, 2}}));
  EXPECT_TRUE(table->composedNPC->empty());  // the given table is left as it was
  EXPECT_EQ(hero->Humans, table->Humans);    // and shares its rows with the copy

  // Without composed characters that find a row, the very table comes back.
  auto bare = std::make_shared<data::Table>(*table);
  bare->NPC = data::NPCDefs{};
  const std::shared_ptr<const data::Table> none = bare;
  EXPECT_EQ(tableForHero(none, 0, 0), none);
  EXPECT_EQ(tableForHero(nullptr, 0, 0), nullptr);
}

}  // namespace
}  // namespace vellmark::mapload
