// Character generation descriptions: the strict JSON document that lays out the two character
// generation pages of one game, the two built into the program, and the ready-made heroes'
// names that the mission tables carry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/edition.h"
#include "errs/errs.h"
#include "image/image.h"
#include "installtext/installtext.h"
#include "vfs/source.h"

namespace vellmark::screens {

struct GeneratorPoint {
  std::int64_t X = 0, Y = 0;
  friend bool operator==(const GeneratorPoint&, const GeneratorPoint&) = default;
};

// Corners in either order.
struct GeneratorRect {
  std::int64_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  // Minimum corner first.
  GeneratorRect Rectangle() const;
  bool Empty() const;
  friend bool operator==(const GeneratorRect&, const GeneratorRect&) = default;
};

struct GeneratorInk {
  std::uint8_t R = 0, G = 0, B = 0;
  image::RGBA8 RGBA() const { return {R, G, B, 255}; }
  friend bool operator==(const GeneratorInk&, const GeneratorInk&) = default;
};

struct GeneratorPage {
  GeneratorPoint Size;
  GeneratorInk Backdrop;
};

struct GeneratorFont {
  std::string Name;
  std::string Atlas;
};

struct GeneratorWords {
  std::string Table;
  std::string Names;
  GeneratorFont TextFont;
  GeneratorFont NameFont;
  std::string TipFont;  // "text" or "install"
};

struct GeneratorArt {
  std::string Key;
  std::optional<GeneratorPoint> Size;
  GeneratorPoint At;
  bool Keyed = false;
};

struct GeneratorMask {
  std::string Key;
  GeneratorPoint Size;
  std::vector<std::int64_t> Required;
};

struct GeneratorPrompt {
  std::int64_t Slot = 0;
  GeneratorPoint At;
  std::string Align;
  GeneratorInk Ink;
};

struct GeneratorNameField {
  GeneratorRect Rect;
  GeneratorPoint TextAt;
  GeneratorInk Ink;
  std::int64_t Cap = 0;
  std::int64_t CaretMS = 0;
  std::optional<std::int64_t> Tooltip;
  GeneratorPrompt Prompt;
  std::int64_t EnterLine = 0;
  std::string Unnamed;
  bool LastPress = false;
  bool Over = false;
};

struct GeneratorWhen {
  std::optional<bool> Selected, Hovered, NeighbourHovered, NeighbourSelected;
};

struct GeneratorStateArt {
  GeneratorWhen When;
  std::string Key;
  GeneratorPoint At;
  std::optional<GeneratorPoint> Size;
};

struct GeneratorHero {
  std::int64_t Sex = 0;
  std::int64_t Class = 0;
  std::string Template;
  std::int64_t Mask = 0;
  std::int64_t NameLine = 0;
  std::optional<std::int64_t> Neighbour;
  std::optional<std::int64_t> Tooltip;
  std::vector<GeneratorStateArt> Art;
};

struct GeneratorLevel {
  std::int64_t Mask = 0;
  std::string Sound;
  std::optional<std::int64_t> Tooltip;
  std::vector<GeneratorStateArt> Art;
};

struct GeneratorButton {
  std::int64_t Mask = 0;
  std::optional<GeneratorRect> Region;
  GeneratorArt Art;
  std::string Sound;
  std::optional<std::int64_t> Tooltip;
};

struct GeneratorSparkle {
  std::string Key;
  std::int64_t StepMS = 0;
  std::int64_t ClampMS = 0;
  std::int64_t GapSteps = 0;
  std::int64_t GapMS = 0;
  std::int64_t GapDrawDivisor = 0;
  std::vector<GeneratorPoint> Tour;
  std::vector<std::string> Within;
};

struct GeneratorLoop {
  std::string Key;
  std::int64_t First = 0;
  std::int64_t Count = 0;
  GeneratorPoint Size;
  GeneratorPoint At;
  std::int64_t Phase = 0;
  std::int64_t PeriodMS = 0;
};

struct GeneratorKeys {
  std::string Enter;
  std::string Escape;
  std::string EscapeSound;
  std::string Typing;
  bool FocusKeys = false;
  bool DoubleClickForward = false;
};

struct GeneratorPreCreate {
  std::string Cursor;
  GeneratorArt Background;
  GeneratorMask Mask;
  GeneratorNameField Name;
  std::vector<GeneratorHero> Heroes;
  std::vector<std::int64_t> HeroOrder;
  std::string HeroSound;
  std::vector<GeneratorLevel> Levels;
  GeneratorButton Back;
  GeneratorButton Forward;
  std::optional<GeneratorSparkle> Sparkle;
  std::vector<GeneratorLoop> Loops;
  std::vector<std::string> Focus;
  GeneratorKeys Keys;
};

struct GeneratorPane {
  std::string Key;
  GeneratorPoint Size;
  GeneratorRect Rect;
  bool Keyed = false;
};

struct GeneratorNavFrame {
  GeneratorInk Fill;
  GeneratorInk Edge;
};

struct GeneratorShadow {
  GeneratorInk Ink;
  GeneratorPoint At;
};

struct GeneratorSkill {
  std::string Dir;
  std::int64_t Mask = 0;
  GeneratorPoint At;
  std::string Sound;
};

struct GeneratorClass {
  GeneratorArt Column;
  GeneratorArt Mask;
  std::vector<GeneratorSkill> Skills;
  std::int64_t Selectable = 0;
  std::optional<std::int64_t> Tooltip;
};

struct GeneratorSkillStates {
  std::string SelectedAtRest;
  std::string Hover;
  std::string Selected;
  bool Linger = false;
};

struct GeneratorStatButtons {
  std::string Rest, Hover, Down, Unused, Disabled;
};

struct GeneratorCost {
  double Factor = 0;
  double Base = 0;
  double Round = 0;
};

struct GeneratorStats {
  std::vector<GeneratorRect> Value;
  std::vector<GeneratorRect> Plus;
  std::vector<GeneratorRect> Minus;
  std::int64_t LabelLeft = 0;
  GeneratorRect Pool;
  GeneratorInk ValueInk;
  GeneratorInk PoolInk;
  GeneratorPoint ButtonSize;
  GeneratorStatButtons MinusArt;
  GeneratorStatButtons PlusArt;
  std::string ButtonDir;
  std::string Sound;
  std::int64_t LabelTooltip = 0;
  std::int64_t PoolTooltip = 0;
  std::int64_t ValueLabel = 0;
  std::int64_t Floor = 0;
  std::int64_t Ceiling = 0;
  std::int64_t Start = 0;
  std::int64_t Budget = 0;
  GeneratorCost Cost;
  std::optional<GeneratorPoint> ValueAt;
  std::optional<GeneratorFont> ValueFont;
  std::optional<GeneratorInk> ValueShadow;
  std::optional<GeneratorPoint> PoolAt;
};

struct GeneratorCommand {
  std::string Role;
  std::optional<std::int64_t> Slot;
  GeneratorRect Rect;
  std::string Off;
  std::string On;
  GeneratorPoint Size;
  bool Keyed = false;
};

struct GeneratorPreview {
  GeneratorPoint FigureOffset;
  GeneratorPoint MissingAt;
  std::string Missing;
  GeneratorInk MissingInk;
};

struct GeneratorRepeat {
  std::int64_t DelayTicks = 0;
  std::int64_t IntervalTicks = 0;
};

struct GeneratorReset {
  std::string Language;
  std::string Values;
  std::string Skill;
  friend bool operator==(const GeneratorReset&, const GeneratorReset&) = default;
};

struct GeneratorRefusals {
  std::optional<std::int64_t> EmptySlot;
  std::optional<std::int64_t> ReservedSlot;
  std::vector<std::string> Reserved;
};

struct GeneratorDetail {
  std::string Cursor;
  GeneratorPane Plate;
  std::optional<GeneratorPane> PlateSeam;
  GeneratorPane Nav;
  std::optional<GeneratorPane> NavSeam;
  GeneratorNavFrame NavFrame;
  GeneratorPane Card;
  GeneratorPoint CardOffset;
  std::optional<GeneratorShadow> CardShadow;
  std::optional<GeneratorPane> CardSeam;
  GeneratorPane Doll;
  std::optional<GeneratorPane> DollSeam;
  GeneratorRect ColumnRect;
  GeneratorRect SkillClip;
  std::vector<GeneratorClass> Classes;
  GeneratorSkillStates SkillStates;
  GeneratorStats Stats;
  std::vector<GeneratorCommand> Commands;
  GeneratorInk CommandInk;
  std::optional<GeneratorInk> CommandHoverInk;
  std::optional<GeneratorPoint> CommandSink;
  std::optional<GeneratorRect> Message;
  GeneratorPreview Preview;
  std::vector<std::string> Focus;
  GeneratorKeys Keys;
  std::optional<GeneratorRepeat> Repeat;
  std::vector<GeneratorReset> Reset;
  std::vector<GeneratorReset> Restore;
  GeneratorRefusals Refusals;
  std::optional<std::int64_t> DefaultSkill;

  // The first rule for the language, else the last rule with no language, else an empty rule.
  GeneratorReset ResetFor(std::string_view language) const;
  GeneratorReset RestoreFor(std::string_view language) const;
};

struct GeneratorTipCycles {
  std::vector<std::vector<std::int64_t>> PreCreateCycle;
  std::int64_t HoverWaitMS = 0;
  std::int64_t StepGapMS = 0;
};

struct GeneratorHover {
  std::string Font;
  GeneratorInk Ink;
  std::optional<GeneratorInk> Shadow;
  std::string Lines;
};

struct GeneratorDescription {
  std::string Generator;
  std::vector<std::string> Cite;
  GeneratorPage Page;
  GeneratorWords Words;
  GeneratorPreCreate PreCreate;
  GeneratorDetail Detail;
  GeneratorTipCycles TipCycles;
  std::optional<GeneratorHover> Hover;
  std::string Campaign;  // the raw JSON of the second game's campaign start; "" when absent

  Status validate() const;
  // The forward button's sound.
  std::string OKSound() const;
  // A skill's sound; "" out of range.
  std::string SkillSound(std::int64_t cls, std::int64_t skill) const;
};

// Decodes and validates a description: unknown keys and trailing data are refused.
Result<GeneratorDescription> DecodeGenerator(std::span<const std::uint8_t> bytes);
// DecodeGenerator, stopping the program on failure: the built-in descriptions are part of it.
GeneratorDescription mustDecodeGenerator(std::span<const std::uint8_t> bytes);
// The built-in description of that name ("kes1", "kes2"), or null.
const GeneratorDescription* generatorNamed(std::string_view name);

// Exactly n entries holding each of 0 to n - 1 once.
Status checkOrder(std::span<const std::int64_t> order, std::int64_t n);
// The control a description names ("name", "hero/2", "plus/0" ...): 1 to 26, or nothing.
std::optional<std::uint8_t> generatorControlNamed(std::string_view name);

// Line `index` of an install text table, when the table has it and it is not empty.
Result<std::string> chargenTextAt(const installtext::TextTable* table, std::string_view table_name,
                                  std::int64_t index);
// The ready-made heroes' names, in the description's hero order.
Result<std::vector<std::string>> heroPictureNames(const vfs::EntrySource* src,
                                                  const GeneratorDescription* description,
                                                  const installtext::TextCode& code);
// The four ready-made heroes' names by 2 x sex + class (male fighter, male mage, female
// fighter, female mage), from the edition's built-in description.
Result<std::array<std::string, 4>> heroNames(const vfs::EntrySource* src,
                                             const installtext::TextCode& code,
                                             const base::Edition& edition);
// The same from a given description.
Result<std::array<std::string, 4>> heroNames(const vfs::EntrySource* src,
                                             const installtext::TextCode& code,
                                             const GeneratorDescription* description);

}  // namespace vellmark::screens
