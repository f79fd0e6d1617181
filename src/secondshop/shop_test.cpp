#include "secondshop/shop.h"

#include <gtest/gtest.h>

#include "secondshop/shopfixture_test.h"

namespace vellmark::secondshop {
namespace {

using namespace testing;
using shopitem::ItemEffect;
using shopitem::kArmors;
using shopitem::kBooks;
using shopitem::kMagicItems;
using shopitem::kShields;
using shopitem::kWeapons;

TEST(SecondShopCodes, IdItemReadsEveryTable) {
  struct Case {
    std::uint16_t code;
    bool ok;
    std::uint8_t table;
    int row, shape, material, spell;
  };
  const Case cases[] = {
      {0xE85, true, kBooks, 0, 0, 0, 5},
      {0x1E85, false, 0, 0, 0, 0, 0},  // a book with material bits
      {0xE05, true, kMagicItems, 5, 0, 0, 0},
      {0xF00, false, 0, 0, 0, 0, 0},   // slot 15
      {0x0003, false, 0, 0, 0, 0, 0},  // slot 0
      {0x1123, true, kWeapons, 3, 1, 1, 0},
      {0x2245, true, kShields, 5, 2, 2, 0},
      {0x3D45, true, kArmors, 5, 2, 3, 0},  // slot 13 is armour here
  };
  for (const Case& c : cases) {
    auto item = idItem(c.code);
    ASSERT_EQ(item.has_value(), c.ok) << std::hex << c.code;
    if (!c.ok) continue;
    EXPECT_EQ(item->Table, c.table) << std::hex << c.code;
    EXPECT_EQ(item->Row, c.row);
    EXPECT_EQ(item->Class, c.shape);
    EXPECT_EQ(item->Material, c.material);
    EXPECT_EQ(item->Spell, c.spell);
    EXPECT_EQ(item->Count, 1);
    EXPECT_EQ(item->Price, 0);
    EXPECT_FALSE(item->Effects.has_value());
  }
}

TEST(SecondShopValues, ProductsKeysAndPrices) {
  ShopTables f;
  const Tables& t = f.t;
  const Item sword = gear(kWeapons, 1, 0, 0);
  const Item fine_sword = gear(kWeapons, 1, 1, 1);
  EXPECT_EQ(t.Part(sword), 1);
  EXPECT_TRUE(t.fighter(sword));
  EXPECT_FALSE(t.fighter(gear(kWeapons, 2, 0, 1)));  // even suitability: a mage's staff
  EXPECT_FALSE(t.fighter(gear(kWeapons, 3, 0, 0)));  // no suitability cell
  EXPECT_DOUBLE_EQ(t.baseProduct(fine_sword), 600);  // 100 x 2 x 3
  EXPECT_EQ(t.levelProduct(sword), 2);
  EXPECT_EQ(t.levelProduct(fine_sword), 10);
  EXPECT_EQ(t.NameKey(sword), 0x101);
  EXPECT_EQ(t.NameKey(fine_sword), 0x1121);
  EXPECT_EQ(t.NameKey(gear(kArmors, 2, 0, 0)), 0xD02);
  EXPECT_EQ(t.NameKey(magicItem(7)), 0xE07);
  EXPECT_FALSE(t.NameKey(book(3)).has_value());

  // Row 0 reads no cells: price cell and slot are -1.
  const Item nothing = gear(kArmors, 0, 0, 0);
  EXPECT_EQ(t.Part(nothing), -1);
  EXPECT_DOUBLE_EQ(t.baseProduct(nothing), -1);
  EXPECT_EQ(t.NameKey(nothing), 0xF00);

  struct Case {
    const char* name;
    Item item;
    std::optional<std::vector<ItemEffect>> effects;
    std::int32_t want;
  };
  const Case cases[] = {
      {"plain", fine_sword, std::nullopt, 600},
      {"half rounds up", gear(kWeapons, 1, 2, 0), std::nullopt, 113},  // 100 x 1.125 + 0.5
      {"points markup", sword, std::vector<ItemEffect>{{2, 0, 4}}, 100 + 404},
      {"fixed price", sword, std::vector<ItemEffect>{{2, 0, 4}, {1, 0, 777}}, 777},
      {"fixed price capped", sword, std::vector<ItemEffect>{{1, 0, 30'000'000}}, 19'999'999},
      {"cast priced by spell", sword, std::vector<ItemEffect>{{41, 0, (6u << 16) | 7}}, 300},
      {"magic item", magicItem(5), std::nullopt, 50},
      {"magic item without row", magicItem(80), std::nullopt, -1},
      {"book", book(5), std::nullopt, 105},
      {"book without row", book(40), std::nullopt, -1},
      {"no table", Item{}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    Item i = c.item;
    i.Effects = c.effects;
    EXPECT_EQ(t.Price(i), c.want) << c.name;
  }
}

TEST(SecondShopInstances, ShopItemsBecomeSimulationItemsAndBack) {
  ShopTables f;
  Item sword = gear(kWeapons, 1, 1, 1);
  sword.Price = 600;
  auto inst = f.t.Instance(sword);
  ASSERT_TRUE(inst.has_value());
  EXPECT_EQ(inst->Code, 0x1121);
  EXPECT_EQ(inst->Kind, 2);
  EXPECT_EQ(inst->Price, 600);
  EXPECT_EQ(*FromInstance(*inst), sword);

  Item potion = magicItem(5);
  potion.Price = 50;
  EXPECT_EQ(f.t.Instance(potion)->Code, 0xE05);
  EXPECT_EQ(f.t.Instance(potion)->Kind, 0);
  EXPECT_EQ(*FromInstance(*f.t.Instance(potion)), potion);

  Item tome = book(5);
  tome.Price = 105;
  auto tome_inst = f.t.Instance(tome);
  EXPECT_EQ(tome_inst->Code, 0xE85);
  EXPECT_EQ(tome_inst->Effects, (std::vector<ItemEffect>{{42, 0, 5}}));
  EXPECT_EQ(*FromInstance(*tome_inst), tome);

  Item dear = sword;
  dear.Price = 25'000'000;
  EXPECT_EQ(f.t.Instance(dear)->Price, 19'999'999);

  struct Refused {
    const char* name;
    Item item;
  };
  Item two_with_cast = sword;
  two_with_cast.Effects = std::vector<ItemEffect>{{2, 0, 3}, {41, 0, 0x10001}};
  Item powerless = sword;
  powerless.Effects = std::vector<ItemEffect>{{41, 0, 7}};
  Item moded = sword;
  moded.Effects = std::vector<ItemEffect>{{2, 1, 3}};
  Item no_slot = gear(kArmors, 0, 0, 0);
  const Refused refused[] = {
      {"cast beside another effect", two_with_cast}, {"cast of power 0", powerless},
      {"effect mode other than 0", moded},           {"row without slot", no_slot},
      {"magic row past 127", magicItem(128)},        {"no table", Item{}}};
  for (const Refused& r : refused) EXPECT_FALSE(f.t.Instance(r.item).has_value()) << r.name;

  Item cast = sword;
  cast.Effects = std::vector<ItemEffect>{{41, 0, 0x10001}};
  EXPECT_TRUE(f.t.Instance(cast).has_value());
}

TEST(SecondShopInstances, OnlyPlainInstancesComeBack) {
  ShopTables f;
  Item sword = gear(kWeapons, 1, 0, 0);
  const ItemInstance plain = *f.t.Instance(sword);
  struct Case {
    const char* name;
    void (*change)(ItemInstance&);
  };
  const Case cases[] = {
      {"weight", [](ItemInstance& i) { i.Weight = 3; }},
      {"weight flag", [](ItemInstance& i) { i.WeightPresent = true; }},
      {"object identity", [](ItemInstance& i) { i.ObjectID = 4; }},
      {"native record", [](ItemInstance& i) { i.NativeRecord.emplace(); }},
      {"equipment record", [](ItemInstance& i) { i.SourceEquipment.Class = 1; }},
      {"negative price", [](ItemInstance& i) { i.Price = -1; }},
      {"kind of another table", [](ItemInstance& i) { i.Kind = 1; }},
      {"effect of kind 0",
       [](ItemInstance& i) {
         i.Effects = {{0, 0, 1}};
       }},
  };
  for (const Case& c : cases) {
    ItemInstance i = plain;
    c.change(i);
    EXPECT_FALSE(FromInstance(i).has_value()) << c.name;
  }
  EXPECT_EQ(Stocked(0xE05, 50)->Price, 50);
  EXPECT_FALSE(Stocked(0xE85, 100).has_value());  // a book lacks its spell effect
  EXPECT_FALSE(Stocked(0x101, -1).has_value());
  EXPECT_EQ(Stocked(0x101, 7)->Table, kWeapons);
}

TEST(SecondShopInstances, UnitsCountsCopies) {
  ShopTables f;
  Item sword = gear(kWeapons, 1, 0, 0);
  sword.Effects = std::vector<ItemEffect>{{2, 0, 3}};
  sword.Count = 3;
  auto three = f.t.Units(sword);
  ASSERT_TRUE(three.has_value());
  ASSERT_EQ(three->size(), 3u);
  (*three)[0].Effects.push_back({3, 0, 1});
  EXPECT_EQ((*three)[1].Effects.size(), 1u);
  sword.Count = 0;
  EXPECT_TRUE(f.t.Units(sword)->empty());
  sword.Count = -1;
  EXPECT_FALSE(f.t.Units(sword).has_value());
}

ItemInstance weightedMake(std::uint16_t code) {
  ItemInstance m;
  m.Code = code;
  m.Kind = (code >> 8 & 15) == 14 ? 3 : 2;
  m.Weight = 12;
  m.WeightPresent = true;
  if (m.Kind == 3) m.Effects = {{9, 0, 20}};
  return m;
}

TEST(SecondShopBags, UnitMissionUnitAndKeptUnit) {
  // A weighted weapon with effects the shop cannot carry: the bag form keeps the plain ones.
  ItemInstance worn;
  worn.Code = 0x101;
  worn.Kind = 2;
  worn.Price = -5;
  worn.Weight = 12;
  worn.WeightPresent = true;
  worn.Effects = {{2, 3, 9}, {5, 0, 7}, {42, 0, 1}, {0, 0, 1}};
  ItemInstance bag = Unit(worn);
  EXPECT_EQ(bag.Code, 0x101);
  EXPECT_EQ(bag.Kind, 2);
  EXPECT_EQ(bag.Price, 0);
  EXPECT_FALSE(bag.WeightPresent);
  EXPECT_EQ(bag.Effects, (std::vector<ItemEffect>{{5, 0, 7}}));

  // A cast with power keeps only itself.
  worn.Effects = {{7, 0, 1}, {41, 2, 0x20005}};
  EXPECT_EQ(Unit(worn).Effects, (std::vector<ItemEffect>{{41, 0, 0x20005}}));

  // Codes of no shop table stay as they are.
  ItemInstance odd = worn;
  odd.Code = 0xF01;
  EXPECT_EQ(Unit(odd), odd);

  // Mission form: the made item with the instance's code, price and effects.
  ItemInstance plain;
  plain.Code = 0x101;
  plain.Kind = 2;
  plain.Price = 100;
  plain.Effects = {{2, 0, 3}};
  ItemInstance mission = MissionUnit(weightedMake, plain);
  EXPECT_EQ(mission.Weight, 12);
  EXPECT_EQ(mission.Price, 100);
  EXPECT_EQ(mission.Effects, plain.Effects);

  // Kept between missions: a weighted weapon made from its code is the same unit.
  ItemInstance carried = weightedMake(0x101);
  carried.Price = 100;
  auto kept = KeptUnit(weightedMake, carried);
  ASSERT_TRUE(kept.has_value());
  EXPECT_FALSE(kept->WeightPresent);
  EXPECT_EQ(kept->Price, 100);
  EXPECT_EQ(KeptUnit(weightedMake, plain), plain);

  // A potion's own effect comes from its code: it is not compared.
  ItemInstance potion = weightedMake(0xE05);
  potion.Effects.clear();
  potion.Price = 50;
  auto kept_potion = KeptUnit(weightedMake, potion);
  ASSERT_TRUE(kept_potion.has_value());
  EXPECT_EQ(kept_potion->Code, 0xE05);
  EXPECT_EQ(kept_potion->Kind, 0);

  ItemInstance other_kind = carried;
  other_kind.Kind = 1;
  EXPECT_FALSE(KeptUnit(weightedMake, other_kind).has_value());
  ItemInstance registered = carried;
  registered.ObjectID = 8;
  EXPECT_FALSE(KeptUnit(weightedMake, registered).has_value());
}

std::uint32_t bits(std::initializer_list<std::uint32_t> list) {
  std::uint32_t m = 0;
  for (std::uint32_t b : list) m |= 1u << b;
  return m;
}

TEST(SecondShopPlace, ItemsNoCategoryMadeFindTheirShelf) {
  Record r;
  r.Categories[0].Mask = bits({kEnchantedBit, kFighterWeaponsBit});
  r.Categories[1].Mask = bits({kFighterWeaponsBit});
  r.Categories[2].Mask = bits({kMagicBit});
  Item enchanted = gear(kWeapons, 1, 0, 0);
  enchanted.Effects = std::vector<ItemEffect>{{2, 0, 1}};
  Item empty_effects = gear(kWeapons, 1, 0, 0);
  empty_effects.Effects.emplace();
  EXPECT_EQ(Place(r, gear(kWeapons, 1, 0, 0)), 1);
  EXPECT_EQ(Place(r, empty_effects), 1);
  EXPECT_EQ(Place(r, enchanted), 0);
  EXPECT_EQ(Place(r, book(3)), 2);
  EXPECT_EQ(Place(r, magicItem(3)), 2);
  EXPECT_EQ(Place(r, gear(kArmors, 1, 0, 0)), 3);

  Record only;
  only.Categories[2].Mask = bits({kEnchantedBit, kFighterWeaponsBit});
  EXPECT_EQ(Place(only, gear(kWeapons, 1, 0, 0)), 2);
  Record none;
  EXPECT_EQ(Place(none, enchanted), 3);
}

TEST(SecondShopShown, FlagKindGroupAndPrice) {
  ShopTables f;
  Tables& t = f.t;
  t.ItemRecords[0x101] = {2, 999, true};   // flagged sword with a price
  t.ItemRecords[0x201] = {0, 777, false};  // the buckler's record gives no price
  t.ItemRecords[0xE90] = {2, 0, false};    // the template of every book
  t.TemplateCode = [](std::uint16_t) -> std::uint16_t { return 0xE90; };

  Item sword = gear(kWeapons, 1, 0, 0);
  sword.Price = 5;
  EXPECT_TRUE(t.ShownFlag(sword));
  EXPECT_EQ(t.ShownPrice(sword), 999);
  Item enchanted = sword;
  enchanted.Effects = std::vector<ItemEffect>{{2, 0, 1}};
  EXPECT_EQ(t.ShownPrice(enchanted), 5);
  Item shield = gear(kShields, 1, 0, 0);
  shield.Price = 31;
  EXPECT_EQ(t.ShownPrice(shield), 31);
  EXPECT_FALSE(t.ShownFlag(shield));
  Item potion = magicItem(7);
  potion.Price = 1;
  EXPECT_EQ(t.ShownPrice(potion), 70);
  EXPECT_EQ(t.ShownPrice(magicItem(90)), -1);
  EXPECT_TRUE(t.ShownFlag(book(3)));
  EXPECT_EQ(t.ShownKind(book(3)), 14);
  EXPECT_EQ(t.ShownKind(potion), 14);
  EXPECT_EQ(t.ShownKind(gear(kArmors, 2, 0, 0)), 13);
  EXPECT_EQ(t.ShownKind(Item{}), 0);

  const std::pair<int, int> groups[] = {{1, 1},  {6, 1},  {18, 2}, {19, 2}, {15, 3}, {17, 3},
                                        {7, 5},  {12, 5}, {20, 6}, {22, 6}, {0, 7},  {13, 7},
                                        {14, 7}, {23, 7}, {31, 7}, {35, 1}};
  for (auto [row, group] : groups) EXPECT_EQ(shownGroup(gear(kWeapons, row, 0, 0)), group) << row;
}

TEST(SecondShopShown, OrderIsTheQuicksortUnlessMagicOrBooksAreThere) {
  ShopTables f;
  Tables& t = f.t;
  Item club = gear(kWeapons, 3, 0, 0);
  club.Price = 900;
  Item spear = gear(kWeapons, 8, 0, 0);
  spear.Price = 10;
  Item boots = gear(kArmors, 2, 0, 0);  // slot 13
  boots.Price = 1;
  Item cap = gear(kArmors, 1, 0, 0);  // slot 3
  cap.Price = 500;
  // Weapons first; the row-3 weapon (group 1) before the row-8 one (group 5) though dearer;
  // armour by slot before price.
  EXPECT_EQ(t.Order({boots, spear, cap, club}), (std::vector<int>{3, 1, 2, 0}));

  // Equal keys: the quicksort moves them; with a book the order is stable.
  std::vector<Item> same = {club, club, club};
  for (std::size_t i = 0; i < same.size(); ++i) same[i].ObjectID = i;
  EXPECT_EQ(t.Order(same), (std::vector<int>{1, 2, 0}));
  same.push_back(book(3));
  EXPECT_EQ(t.Order(same), (std::vector<int>{0, 1, 2, 3}));

  std::vector<Item> shelf = {boots, spear, cap, club};
  t.Sort(shelf);
  EXPECT_EQ(shelf, (std::vector<Item>{club, spear, cap, boots}));
}

}  // namespace
}  // namespace vellmark::secondshop
