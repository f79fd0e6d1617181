#include "ui/screens/chargenassets.h"

#include <cstdlib>
#include <utility>

#include "gofmt/gofmt.h"
#include "installinfo/installinfo.h"
#include "ui/screens/screens.h"

namespace vellmark::screens {

namespace {

constexpr std::size_t kHeroes = 4, kHeroPictures = 3, kLevels = 3, kLevelPictures = 3, kClasses = 2,
                      kSkills = 5, kCommands = 4;

std::optional<screenart::Point> pointOf(const std::optional<GeneratorPoint>& p) {
  if (!p) return std::nullopt;
  return screenart::Point{p->X, p->Y};
}
screenart::Point pointOf(const GeneratorPoint& p) {
  return {p.X, p.Y};
}

screenart::Entry picture(std::string name, std::string key, std::optional<screenart::Point> size,
                         std::optional<screenart::Point> at = std::nullopt,
                         std::optional<screenart::Rect> inside = std::nullopt) {
  screenart::Entry e;
  e.Name = std::move(name);
  e.Format = "picture";
  e.Key = std::move(key);
  e.Size = size;
  e.At = at;
  e.Inside = inside;
  e.Required = true;
  return e;
}

screenart::Entry mask(std::string name, std::string key, std::optional<screenart::Point> size,
                      std::vector<std::int64_t> required) {
  screenart::Entry e;
  e.Name = std::move(name);
  e.Format = "mask";
  e.Key = std::move(key);
  e.Size = size;
  e.Required = true;
  e.RequiredBytes = std::move(required);
  return e;
}

screenart::Entry pane(std::string name, const GeneratorPane& p) {
  screenart::Entry e = picture(std::move(name), p.Key, pointOf(p.Size));
  if (p.Keyed) e.Transparent = "black";
  return e;
}

// The description's counts must fit the screen's fixed arrays.
Status fits(const GeneratorDescription& d) {
  auto over = [](std::string_view what, std::size_t n, std::size_t cap) -> Status {
    if (n <= cap) return {};
    return errs::fail(
        gofmt::sprintf("character generator: %d %s, the screen shows at most %d", n, what, cap));
  };
  VM_CHECK(over("heroes", d.PreCreate.Heroes.size(), kHeroes));
  for (const auto& h : d.PreCreate.Heroes) {
    VM_CHECK(over("pictures of a hero", h.Art.size(), kHeroPictures));
  }
  VM_CHECK(over("levels", d.PreCreate.Levels.size(), kLevels));
  for (const auto& l : d.PreCreate.Levels) {
    VM_CHECK(over("pictures of a level", l.Art.size(), kLevelPictures));
  }
  VM_CHECK(over("classes", d.Detail.Classes.size(), kClasses));
  for (const auto& c : d.Detail.Classes) VM_CHECK(over("skills", c.Skills.size(), kSkills));
  VM_CHECK(over("commands", d.Detail.Commands.size(), kCommands));
  return {};
}

// A caller-named table of the install in its text code page.
Result<installtext::TextTable> wordsTable(const vfs::EntrySource* src, const std::string& path,
                                          const installtext::TextCode& code) {
  const installtext::LineText text =
      installtext::installText(src, installtext::textrows::table.with(path), code);
  if (text.err) return std::unexpected(*text.err);
  std::optional<installtext::TextTable> table = text.table();
  if (!table) return errs::fail(gofmt::sprintf("%s: no install text", path));
  return std::move(*table);
}

std::string statFile(const GeneratorStatButtons& b, std::size_t state) {
  switch (state) {
    case 0:
      return b.Rest;
    case 1:
      return b.Hover;
    case 2:
      return b.Down;
    case 3:
      return b.Unused;
    default:
      return b.Disabled;
  }
}

}  // namespace

std::vector<screenart::Entry> generatorArt(const GeneratorDescription& d) {
  std::vector<screenart::Entry> out;
  const screenart::Rect page{0, 0, d.Page.Size.X, d.Page.Size.Y};
  const GeneratorRect& cr = d.Detail.ColumnRect;
  const screenart::Rect column{0, 0, std::abs(cr.X1 - cr.X0), std::abs(cr.Y1 - cr.Y0)};
  const GeneratorPreCreate& pre = d.PreCreate;

  if (pre.Sparkle) {
    screenart::Entry e;
    e.Name = "sparkle";
    e.Format = "sprites";
    e.Key = pre.Sparkle->Key;
    out.push_back(std::move(e));
  }
  for (std::size_t i = 0; i < pre.Levels.size(); ++i) {
    for (std::size_t j = 0; j < pre.Levels[i].Art.size(); ++j) {
      const GeneratorStateArt& a = pre.Levels[i].Art[j];
      out.push_back(picture(gofmt::sprintf("level/%d/%d", i, j), a.Key, pointOf(a.Size),
                            pointOf(a.At), page));
    }
  }
  out.push_back(picture("background", pre.Background.Key, pointOf(pre.Background.Size),
                        pointOf(pre.Background.At), page));
  out.push_back(mask("pre-mask", pre.Mask.Key, pointOf(pre.Mask.Size), pre.Mask.Required));
  for (const auto& [name, b] : {std::pair{"back", &pre.Back}, std::pair{"forward", &pre.Forward}}) {
    if (b->Art.Key.empty()) continue;
    out.push_back(picture(name, b->Art.Key, pointOf(b->Art.Size), pointOf(b->Art.At), page));
  }
  for (std::size_t i = 0; i < pre.Heroes.size(); ++i) {
    for (std::size_t j = 0; j < pre.Heroes[i].Art.size(); ++j) {
      const GeneratorStateArt& a = pre.Heroes[i].Art[j];
      out.push_back(
          picture(gofmt::sprintf("hero/%d/%d", i, j), a.Key, pointOf(a.Size), pointOf(a.At), page));
    }
  }
  for (std::size_t k = 0; k < pre.Loops.size(); ++k) {
    const GeneratorLoop& l = pre.Loops[k];
    screenart::Entry e =
        picture(gofmt::sprintf("loop/%d", k), l.Key, pointOf(l.Size), pointOf(l.At), page);
    e.Format = "series";
    e.First = l.First;
    e.Count = l.Count;
    out.push_back(std::move(e));
  }

  const GeneratorDetail& det = d.Detail;
  auto panes = [&](std::initializer_list<std::pair<const char*, const GeneratorPane*>> list) {
    for (const auto& [name, p] : list) {
      if (p != nullptr && !p->Key.empty()) out.push_back(pane(name, *p));
    }
  };
  auto maybe = [](const std::optional<GeneratorPane>& p) { return p ? &*p : nullptr; };
  panes({{"plate", &det.Plate},
         {"plate-seam", maybe(det.PlateSeam)},
         {"nav", &det.Nav},
         {"nav-seam", maybe(det.NavSeam)}});
  for (std::size_t k = 0; k < det.Commands.size(); ++k) {
    const GeneratorCommand& c = det.Commands[k];
    const std::string* keys[] = {&c.Off, &c.On};
    for (std::size_t l = 0; l < 2; ++l) {
      if (keys[l]->empty()) continue;
      screenart::Entry e =
          picture(gofmt::sprintf("command/%d/%d", k, l), *keys[l], pointOf(c.Size));
      if (c.Keyed) e.Transparent = "black";
      out.push_back(std::move(e));
    }
  }
  panes({{"doll", &det.Doll},
         {"doll-seam", maybe(det.DollSeam)},
         {"card", &det.Card},
         {"card-seam", maybe(det.CardSeam)}});

  const std::array<const std::string*, 3> states = {
      &det.SkillStates.SelectedAtRest, &det.SkillStates.Hover, &det.SkillStates.Selected};
  for (std::size_t k = 0; k < det.Classes.size(); ++k) {
    const GeneratorClass& c = det.Classes[k];
    out.push_back(picture(gofmt::sprintf("column/%d", k), c.Column.Key, pointOf(c.Column.Size),
                          pointOf(c.Column.At), column));
    std::vector<std::int64_t> required;
    for (const GeneratorSkill& s : c.Skills) required.push_back(s.Mask);
    out.push_back(mask(gofmt::sprintf("column-mask/%d", k), c.Mask.Key,
                       pointOf(c.Mask.Size).value_or(screenart::Point{column.X1, column.Y1}),
                       std::move(required)));
    for (std::size_t l = 0; l < c.Skills.size(); ++l) {
      for (std::size_t m = 0; m < states.size(); ++m) {
        out.push_back(picture(gofmt::sprintf("skill/%d/%d/%d", k, l, m),
                              c.Skills[l].Dir + *states[m], std::nullopt, pointOf(c.Skills[l].At),
                              column));
      }
    }
  }
  const std::array<const GeneratorStatButtons*, 2> art = {&det.Stats.MinusArt, &det.Stats.PlusArt};
  for (std::size_t k = 0; k < art.size(); ++k) {
    for (std::size_t l = 0; l < 5; ++l) {
      out.push_back(picture(gofmt::sprintf("stat/%d/%d", k, l),
                            det.Stats.ButtonDir + statFile(*art[k], l),
                            pointOf(det.Stats.ButtonSize)));
    }
  }
  return out;
}

Result<text::Font> chargenFont(const vfs::EntrySource* src, const GeneratorFont& ref) {
  return text::LoadFont(src, ref.Name, ref.Atlas == "16a" ? text::kAtlas16A : text::kAtlas16);
}

Result<ChargenAssets> LoadChargenAssets(const vfs::EntrySource* src,
                                        std::shared_ptr<const GeneratorDescription> d,
                                        std::string_view game) {
  if (!d) return errs::fail("character generator: no description");
  VM_CHECK(fits(*d));
  const std::vector<screenart::Entry> entries = generatorArt(*d);
  VM_TRY(const screenart::Set set, screenLibrary(src)->Load("generator", entries));

  ChargenAssets a;
  ChargenPresentation& p = a.Presentation;
  p.Layout = d;
  p.Background = set.Picture("background");
  p.PreMask = set.Mask("pre-mask");
  p.Amulet = set.Picture("back");
  p.Forward = set.Picture("forward");
  p.Plate = set.Picture("plate");
  for (std::size_t i = 0; i < kHeroes; ++i) {
    for (std::size_t j = 0; j < kHeroPictures; ++j) {
      p.Choices[i][j] = set.Picture(gofmt::sprintf("hero/%d/%d", i, j));
    }
  }
  for (std::size_t i = 0; i < kLevels; ++i) {
    for (std::size_t j = 0; j < kLevelPictures; ++j) {
      p.Levels[i][j] = set.Picture(gofmt::sprintf("level/%d/%d", i, j));
    }
  }
  p.Sparkles = set.pictures("sparkle");
  for (std::size_t k = 0; k < d->PreCreate.Loops.size(); ++k) {
    p.Loops.push_back(set.pictures(gofmt::sprintf("loop/%d", k)));
  }
  for (std::size_t k = 0; k < kClasses; ++k) {
    p.Columns[k] = set.Picture(gofmt::sprintf("column/%d", k));
    p.ColumnMask[k] = set.Mask(gofmt::sprintf("column-mask/%d", k));
    for (std::size_t l = 0; l < kSkills; ++l) {
      for (std::size_t m = 0; m < 3; ++m) {
        p.Skills[k][l][m] = set.Picture(gofmt::sprintf("skill/%d/%d/%d", k, l, m));
      }
    }
    for (std::size_t l = 0; l < 5; ++l) {
      p.StatButtons[k][l] = set.Picture(gofmt::sprintf("stat/%d/%d", k, l));
    }
  }
  p.NavArt = set.Picture("nav");
  for (std::size_t k = 0; k < kCommands; ++k) {
    for (std::size_t l = 0; l < 2; ++l) {
      p.NavButtons[k][l] = set.Picture(gofmt::sprintf("command/%d/%d", k, l));
    }
  }
  p.NavSeam = set.Picture("nav-seam");
  p.PlateSeam = set.Picture("plate-seam");
  p.DollPane = TownPane{set.Picture("doll"), set.Picture("doll-seam")};
  p.CardSeam = set.Picture("card-seam");
  p.CardBackground = set.Picture("card");

  // The fonts take the install's selector once it is known (below).
  VM_TRY(text::Font text_font, chargenFont(src, d->Words.TextFont));
  VM_TRY(text::Font name_font, chargenFont(src, d->Words.NameFont));
  std::optional<text::Font> value_font;
  if (d->Detail.Stats.ValueFont) {
    VM_TRY(value_font, chargenFont(src, *d->Detail.Stats.ValueFont));
  }

  const installtext::TextCode code = installtext::InstallTextCode(src, base::Game(game).Edition());
  VM_TRY(const installtext::TextTable words, wordsTable(src, d->Words.Table, code));
  a.Selector = installinfo::LanguageSelector(src);
  VM_TRY(const std::vector<std::string> heroes, heroPictureNames(src, d.get(), code));
  for (std::size_t i = 0; i < heroes.size() && i < a.HeroNames.size(); ++i) {
    a.HeroNames[i] = heroes[i];
  }

  VM_TRY(const installtext::TextTable names, wordsTable(src, d->Words.Names, code));
  const std::string& wt = d->Words.Table;
  VM_TRY(a.EnterName, chargenTextAt(&names, d->Words.Names, d->PreCreate.Name.EnterLine));
  VM_TRY(a.Prompt, chargenTextAt(&words, wt, d->PreCreate.Name.Prompt.Slot));
  if (const auto slot = d->Detail.Refusals.EmptySlot) {
    VM_TRY(a.EmptyName, chargenTextAt(&words, wt, *slot));
  }
  if (const auto slot = d->Detail.Refusals.ReservedSlot) {
    VM_TRY(a.ReservedName, chargenTextAt(&words, wt, *slot));
  }
  for (std::size_t k = 0; k < d->Detail.Classes.size(); ++k) {
    const GeneratorClass& c = d->Detail.Classes[k];
    if (!c.Tooltip) continue;
    for (std::int64_t l = 0; l < c.Selectable && l < static_cast<std::int64_t>(kSkills); ++l) {
      VM_TRY(a.SkillHover[k][static_cast<std::size_t>(l)],
             chargenTextAt(&words, wt, *c.Tooltip + l));
    }
  }
  for (const auto& [role, caption] :
       {std::pair{"play", &a.Play}, std::pair{"reset", &a.Reset}, std::pair{"back", &a.Back}}) {
    for (const GeneratorCommand& cmd : d->Detail.Commands) {
      if (cmd.Role != role || !cmd.Slot) continue;
      VM_TRY(*caption, chargenTextAt(&words, wt, *cmd.Slot));
    }
  }

  text_font.Selector = a.Selector;
  name_font.Selector = a.Selector;
  p.Font = std::make_shared<const text::Font>(std::move(text_font));
  p.NameFont = std::make_shared<const text::Font>(std::move(name_font));
  if (value_font) {
    value_font->Selector = a.Selector;
    p.ValueFont = std::make_shared<const text::Font>(std::move(*value_font));
  }
  if (d->Words.TipFont == "text") p.TipFont = p.Font;
  return a;
}

}  // namespace vellmark::screens
