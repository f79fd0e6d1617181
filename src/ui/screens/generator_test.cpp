#include "ui/screens/generator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "codepage/codepage.h"
#include "embed/ui_generators.h"
#include "installinfo/archives.h"
#include "testkit/game_install.h"
#include "testkit/tempdir.h"

namespace vellmark::screens {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::json;

Json builtIn(std::span<const std::uint8_t> b) {
  return Json::parse(std::string(b.begin(), b.end()));
}

Result<GeneratorDescription> decode(const std::string& text) {
  return DecodeGenerator(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Generators, BuiltInDescriptionsDecode) {
  const GeneratorDescription* first = generatorNamed("kes1");
  const GeneratorDescription* second = generatorNamed("kes2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(generatorNamed("kes3"), nullptr);

  EXPECT_THAT(first->PreCreate.Mask.Required, ElementsAre(20, 40, 60, 80, 140, 100, 120, 160, 180));
  EXPECT_THAT(second->PreCreate.Mask.Required,
              ElementsAre(20, 40, 60, 80, 100, 120, 140, 160, 180));
  // The first game lists its male mage second; the second lists its heroes by position.
  EXPECT_EQ(first->PreCreate.Heroes[1].Sex, 0);
  EXPECT_EQ(first->PreCreate.Heroes[1].Class, 1);
  EXPECT_EQ(second->PreCreate.Heroes[1].Sex, 1);
  EXPECT_EQ(second->PreCreate.Heroes[3].Template, "Start_MM");

  const GeneratorDetail& d2 = second->Detail;
  EXPECT_FALSE(d2.PlateSeam || d2.NavSeam || d2.DollSeam || d2.Message || d2.Repeat);
  EXPECT_TRUE(d2.Focus.empty());
  EXPECT_FALSE(d2.Refusals.EmptySlot || d2.Refusals.ReservedSlot);
  EXPECT_EQ(second->PreCreate.Loops.size(), 2u);
  EXPECT_TRUE(d2.CardShadow && d2.DefaultSkill);
  EXPECT_FALSE(second->Campaign.empty());
  EXPECT_EQ(Json::parse(second->Campaign).at("gold"), 1000);

  const GeneratorDetail& d1 = first->Detail;
  EXPECT_TRUE(first->PreCreate.Loops.empty());
  EXPECT_FALSE(d1.CardShadow || d1.DefaultSkill);
  EXPECT_TRUE(first->Campaign.empty());
  EXPECT_EQ(d1.Refusals.Reserved, (std::vector<std::string>{"self", "computer"}));
  EXPECT_EQ(d1.Commands[3].Role, "restore");
  EXPECT_FALSE(d1.Commands[3].Slot);

  EXPECT_EQ(d2.ResetFor("russian"), (GeneratorReset{"russian", "template", "default"}));
  EXPECT_EQ(d2.ResetFor("english"), (GeneratorReset{"", "start", "keep"}));
  EXPECT_EQ(d1.RestoreFor("russian"), (GeneratorReset{"", "template", "preset"}));
  EXPECT_EQ(GeneratorDetail{}.ResetFor("x"), GeneratorReset{});
  EXPECT_EQ(first->OKSound(), "chrgen/ok.wav");
  EXPECT_EQ(first->SkillSound(1, 4), "chrgen/skill/mastral.wav");
  EXPECT_EQ(first->SkillSound(1, 5), "");
  EXPECT_EQ(first->SkillSound(2, 0), "");
}

TEST(Generators, DecodingAndValidationRefusals) {
  const Json base = builtIn(embedded::ui_generators_kes1_json);
  struct Case {
    std::string name;
    std::function<void(Json&)> change;
    std::string suffix;  // appended to the document
    std::string want;    // "" for success
  };
  auto order = [](std::vector<int> v) {
    return [v](Json& j) { j["pre-create"]["hero-order"] = v; };
  };
  const std::vector<Case> cases{
      {"as built", [](Json&) {}, "\n  \n", ""},
      {"misspelt key", [](Json& j) { j["pre-create"]["heroes"][0]["tooltp"] = 1; }, "",
       "generator description: json: unknown field \"tooltp\""},
      {"second value", [](Json&) {}, " {}", "generator description kes1: trailing data"},
      {"stray brace", [](Json&) {}, "}", "generator description kes1: trailing data"},
      {"no name", [](Json& j) { j["generator"] = ""; }, "", "generator description : no name"},
      {"page",
       [](Json& j) {
         j["page"]["size"] = {0, 480};
       },
       "", "generator description kes1: page size [0 480]"},
      {"repeated hero", order({0, 2, 3, 3}), "", "generator description kes1: hero order: entry 3"},
      {"short order", order({0, 1, 2}), "",
       "generator description kes1: hero order: 3 entries, want 4"},
      {"five heroes",
       [](Json& j) { j["pre-create"]["heroes"].push_back(j["pre-create"]["heroes"][0]); }, "",
       "generator description kes1: 5 heroes, want 4"},
      {"neighbour", [](Json& j) { j["pre-create"]["heroes"][2]["neighbour"] = 2; }, "",
       "generator description kes1: hero 2: neighbour 2"},
      {"sex 2", [](Json& j) { j["pre-create"]["heroes"][1]["sex"] = 2; }, "",
       "generator description kes1: hero 1: sex 2, class 1"},
      {"largest sex",
       [](Json& j) {
         j["pre-create"]["heroes"][0]["sex"] = std::numeric_limits<std::int64_t>::max();
       },
       "", "generator description kes1: hero 0: sex 9223372036854775807, class 0"},
      {"class -1", [](Json& j) { j["pre-create"]["heroes"][3]["class"] = -1; }, "",
       "generator description kes1: hero 3: sex 1, class -1"},
      {"command order",
       [](Json& j) {
         auto& c = j["detail"]["commands"];
         c = Json::array({c[0], c[1], c[3]});
       },
       "", "generator description kes1: command 2 is \"restore\", want \"back\""},
      {"overlapping commands",
       [](Json& j) {
         j["detail"]["commands"][1]["rect"] = {483, 66, 623, 113};
       },
       "", "generator description kes1: command reset overlaps command 0"},
      {"three commands with a restore rule", [](Json& j) { j["detail"]["commands"].erase(3); }, "",
       "generator description kes1: 1 restore rules for 3 commands"},
      {"four commands without one", [](Json& j) { j["detail"]["restore"] = Json::array(); }, "",
       "generator description kes1: 0 restore rules for 4 commands"},
      {"hover font", [](Json& j) { j["hover"]["font"] = "install"; }, "",
       "generator description kes1: hover font \"install\", lines \"wrapped\""},
      {"keys", [](Json& j) { j["detail"]["keys"]["escape"] = "exit"; }, "",
       "generator description kes1: keys \"focused\"/\"exit\"/\"focused\""},
      {"focus",
       [](Json& j) {
         j["pre-create"]["focus"] = {"name", "hero/4"};
       },
       "", "generator description kes1: focus names [\"name\" \"hero/4\"]"},
      {"loop",
       [](Json& j) {
         j["pre-create"]["loops"] = {{{"key", "t%d.bmp"}, {"count", 0}, {"period-ms", 5}}};
       },
       "", "generator description kes1: loop t%d.bmp: 0 members, 5 ms"},
      {"ink range",
       [](Json& j) {
         j["page"]["backdrop"] = {18, 18, 256};
       },
       "", "x"},
  };
  for (const Case& c : cases) {
    Json j = base;
    c.change(j);
    auto d = decode(j.dump() + c.suffix);
    if (c.want.empty()) {
      EXPECT_TRUE(d) << c.name << ": " << d.error().message();
    } else if (c.want == "x") {
      EXPECT_FALSE(d) << c.name;
    } else {
      ASSERT_FALSE(d) << c.name;
      EXPECT_EQ(d.error().message(), c.want) << c.name;
    }
  }
  // Rectangles that only touch do not overlap.
  Json touching = base;
  touching["detail"]["commands"][1]["rect"] = {483, 113, 623, 159};
  touching["detail"]["commands"][3]["rect"] = {483, 67, 623, 113};
  EXPECT_TRUE(decode(touching.dump())) << decode(touching.dump()).error().message();
}

TEST(Generators, ControlNamesAndOrders) {
  struct Case {
    std::string name;
    std::optional<std::uint8_t> want;
  };
  const std::vector<Case> cases{
      {"name", 1},      {"hero/0", 2},   {"hero/3", 5},   {"back", 6},     {"forward", 7},
      {"skill/4", 12},  {"minus/3", 16}, {"plus/0", 17},  {"reset", 21},   {"play", 22},
      {"level/2", 25},  {"restore", 26}, {"hero/03", 5},  {"hero/+1", 3},  {"hero/4", {}},
      {"skill/5", {}},  {"minus/4", {}}, {"level/3", {}}, {"hero/-1", {}}, {"hero/", {}},
      {"heroes/1", {}}, {"Name", {}},    {"", {}},        {"plus/x", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(generatorControlNamed(c.name), c.want) << c.name;

  const std::vector<std::int64_t> good{3, 1, 0, 2};
  EXPECT_TRUE(checkOrder(good, 4));
  const std::vector<std::int64_t> out_of_range{0, 4, 1, 2};
  EXPECT_EQ(checkOrder(out_of_range, 4).error().message(), "entry 4");
}

TEST(HeroNames, ByDescriptionOrderAndBySexAndClass) {
  for (const bool russian : {false, true}) {
    for (const std::string game : {"kes1", "kes2"}) {
      testkit::TempDir dir;
      testkit::GameInstall install(game);
      install.language(russian ? '1' : '0');
      auto a = installinfo::OpenArchives(install.writeTo(dir));
      ASSERT_TRUE(a);
      const vfs::FS& src = (*a)->Containers;
      const installtext::TextCode code = installtext::textCodeOf(a->get());
      const base::Edition& edition = base::Game(game).Edition();
      const GeneratorDescription* d = generatorNamed(edition.Generator);

      // The names are font bytes: the second game's Russian names are moved to CP866.
      auto font = [&](const std::string& utf8) {
        return russian ? *codepage::encode(codepage::Page::CP866, utf8) : utf8;
      };
      const auto table = testkit::GameInstall::NamesTable(game == "kes2", russian);
      auto pictures = heroPictureNames(&src, d, code);
      ASSERT_TRUE(pictures) << pictures.error().message();
      std::vector<std::string> want;
      for (const GeneratorHero& h : d->PreCreate.Heroes) {
        want.push_back(font(table[static_cast<std::size_t>(h.NameLine)]));
      }
      EXPECT_EQ(*pictures, want);

      auto names = heroNames(&src, code, edition);
      ASSERT_TRUE(names) << names.error().message();
      const std::vector<int> lines =
          game == "kes2" ? std::vector<int>{23, 25, 24, 26} : std::vector<int>{20, 22, 21, 23};
      for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ((*names)[c], font(table[static_cast<std::size_t>(lines[c])])) << game << c;
      }
    }
  }
}

TEST(HeroNames, Refusals) {
  testkit::TempDir dir;
  testkit::GameInstall install("kes1");
  std::vector<std::string> lines = testkit::GameInstall::NamesTable(false, false);
  lines[21] = "";
  install.file("main/text/npcnames.txt", install.text(lines));
  auto a = installinfo::OpenArchives(install.writeTo(dir));
  ASSERT_TRUE(a);
  const vfs::FS& src = (*a)->Containers;
  auto absent = heroNames(&src, {}, base::Game("kes1").Edition());
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message(), "main/text/npcnames.txt slot 21 is absent");

  EXPECT_EQ(heroPictureNames(&src, nullptr, {}).error().message(), "no generator description");
  GeneratorDescription other = *generatorNamed("kes1");
  other.Words.Names = "main/text/none.txt";
  EXPECT_TRUE(errs::is(heroPictureNames(&src, &other, {}).error(), errs::ErrNotExist));

  GeneratorDescription twins = *generatorNamed("kes1");
  twins.PreCreate.Heroes[3].Sex = 0;
  twins.PreCreate.Heroes[3].Class = 0;
  for (GeneratorHero& h : twins.PreCreate.Heroes) h.NameLine = 20;
  auto refused = heroNames(&src, {}, &twins);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "generator kes1: hero 3 is not one of four sex and class pictures");

  // A description made by hand, never validated: values at the ends of their range are
  // refused, not multiplied.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::pair<std::int64_t, std::int64_t> extremes[] = {{kMax, 0}, {kMin, 1}, {0, kMax},
                                                            {1, kMin}, {0, 2},    {-1, 3}};
  for (const auto& [sex, cls] : extremes) {
    GeneratorDescription odd = *generatorNamed("kes1");
    odd.PreCreate.Heroes[2].Sex = sex;
    odd.PreCreate.Heroes[2].Class = cls;
    for (GeneratorHero& h : odd.PreCreate.Heroes) h.NameLine = 20;
    auto r = heroNames(&src, {}, &odd);
    ASSERT_FALSE(r) << sex << " " << cls;
    EXPECT_EQ(r.error().message(),
              "generator kes1: hero 2 is not one of four sex and class pictures");
  }

  EXPECT_EQ(chargenTextAt(nullptr, "t.txt", 0).error().message(), "t.txt slot 0 is absent");
  const installtext::TextTable t{{"a", "", "c"}};
  EXPECT_EQ(*chargenTextAt(&t, "t.txt", 2), "c");
  EXPECT_FALSE(chargenTextAt(&t, "t.txt", 1));
  EXPECT_FALSE(chargenTextAt(&t, "t.txt", 3));
  EXPECT_FALSE(chargenTextAt(&t, "t.txt", -1));
}

}  // namespace
}  // namespace vellmark::screens
