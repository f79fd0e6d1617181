#include "game/eventtext.h"

#include <array>
#include <limits>

#include "data/npcs.h"
#include "installtext/installtext.h"

namespace vellmark::game {
namespace {

constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first place of `word` in `text` at or after `from`, ASCII letters compared without case.
std::size_t findFold(std::string_view text, std::string_view word, std::size_t from = 0) {
  if (word.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < word.size() && asciiLower(text[i + k]) == asciiLower(word[k])) ++k;
    if (k == word.size()) return i;
  }
  return std::string_view::npos;
}

bool hasFold(std::string_view text, std::string_view word) {
  return findFold(text, word) != std::string_view::npos;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One row of the audience word table.
struct AudienceWord {
  std::string_view word;
  bool ofSpeaker;
  bool testsFemale;  // else the class
  bool needs;
  std::string_view cancelledBy;
};

constexpr std::array<AudienceWord, 8> kAudienceWords{{
    {"iamfemale", false, true, true, ""},
    {"iammale", false, true, false, ""},
    {"iammage", false, false, true, ""},
    {"iamfighter", false, false, false, ""},
    {"female", true, true, true, ""},
    {"male", true, true, false, "female"},
    {"mage", true, false, true, ""},
    {"fighter", true, false, false, ""},
}};
constexpr std::size_t kHeroWords = 4;

bool firstAccepts(const EventAudience& a, std::string_view tag) {
  std::optional<std::optional<SpeakerFacts>> facts;  // asked at most once
  std::optional<std::string> bare;                   // the tag without hero words
  for (const AudienceWord& row : kAudienceWords) {
    if (row.ofSpeaker && !bare) bare = withoutHeroArms(tag);
    const std::string_view text = row.ofSpeaker ? std::string_view(*bare) : tag;
    if (!hasFold(text, row.word)) continue;
    if (!row.cancelledBy.empty() && hasFold(text, row.cancelledBy)) continue;
    bool value = false;
    if (row.ofSpeaker) {
      if (!facts) facts = a.speakerFacts(tag);
      if (!*facts) continue;
      value = row.testsFemale ? (*facts)->female : (*facts)->mage;
    } else {
      value = row.testsFemale ? a.HeroFemale : a.HeroMage;
    }
    if (value != row.needs) return false;
  }
  return true;
}

bool secondAccepts(const EventAudience& a, std::string_view tag) {
  for (std::size_t i = 0; i < kHeroWords; ++i) {
    const AudienceWord& row = kAudienceWords[i];
    if (!hasFold(tag, row.word)) continue;
    const bool value = row.testsFemale ? a.HeroFemale : a.HeroMage;
    if (value != row.needs) return false;
  }
  for (const auto& [word, needs_present] :
       {std::pair<std::string_view, bool>{"npcalive=", true}, {"npcdead=", false}}) {
    const std::optional<std::int32_t> npc = secondGameTagNumber(tag, word);
    if (!npc) continue;
    const bool present = a.NPCPresent && a.NPCPresent(*npc);
    if (present != needs_present) return false;
  }
  return true;
}

std::optional<std::int32_t> secondSpeaker(std::string_view tag) {
  return secondGameTagNumber(tag, "npc=");
}

// Whether the tag names the part: "part=" and the number, not followed by a further digit.
bool namesPart(std::string_view tag, std::string_view word) {
  for (std::size_t at = findFold(tag, word); at != std::string_view::npos;
       at = findFold(tag, word, at + 1)) {
    const std::size_t end = at + word.size();
    if (end == tag.size() || !isDigit(tag[end])) return true;
  }
  return false;
}

}  // namespace

const EventTags firstEventTags{&firstAccepts, &tagSpeaker};
const EventTags secondEventTags{&secondAccepts, &secondSpeaker};

std::optional<SpeakerFacts> EventAudience::speakerFacts(std::string_view tag) const {
  if (!Speaker) return std::nullopt;
  const std::optional<std::int32_t> n = tagSpeaker(tag);
  if (!n) return std::nullopt;
  return Speaker(*n);
}

std::optional<vfs::Bytes> ReadEventText(const vfs::EntrySource* src, std::int64_t mission,
                                        std::int64_t event) {
  if (mission < 1 || event < 1) return std::nullopt;
  installtext::LineText t = installtext::installText(
      src, installtext::textrows::event.at({mission, event}), installtext::TextCode{});
  if (!t.ok) return std::nullopt;
  return std::move(t.bytes);
}

EventAudience partyAudience(const mapload::Party& party, const NPCFaces* faces) {
  EventAudience a;
  if (party.empty()) return a;
  const mapload::PartyMember* hero = &party.front();
  for (const mapload::PartyMember& m : party) {
    if (m.StartingHero) {
      hero = &m;
      break;
    }
  }
  a.HeroFemale = hero->FigureDir == "ffighter" || hero->FigureDir == "fmage";
  a.HeroMage = hero->Mage;
  if (faces == nullptr) return a;
  a.Speaker = [faces = *faces, female = a.HeroFemale,
               mage = a.HeroMage](std::int32_t n) -> std::optional<SpeakerFacts> {
    auto it = faces.find(n);
    if (it == faces.end() || (!it->second.Start && !it->second.Archetype)) return std::nullopt;
    const data::NPCTokens t = it->second.Tokens;
    SpeakerFacts f{t.Has(data::kTokenFemale), t.Has(data::kTokenMage)};
    if (t.Has(data::kTokenMySex) || t.Has(data::kTokenMe)) f.female = female;
    if (t.Has(data::kTokenNotMySex)) f.female = !female;
    if (t.Has(data::kTokenMyClass) || t.Has(data::kTokenMe)) f.mage = mage;
    if (t.Has(data::kTokenNotMyClass)) f.mage = !mage;
    return f;
  };
  return a;
}

std::optional<EventPartSpan> scanEventPart(std::string_view text, std::int64_t part,
                                           const EventTagVisitor& visitor,
                                           const EventAudience& audience) {
  if (part < 0) return std::nullopt;
  const std::string word = "part=" + std::to_string(part);
  const EventTags& rules = audience.rules();
  std::size_t open = text.find('<');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;  // an unclosed tag ends the markup
    std::size_t end = text.find('<', close + 1);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view tag = text.substr(open + 1, close - open - 1);
    if (namesPart(tag, word)) {
      if (visitor) visitor(tag);
      if (rules.accepts(audience, tag)) return EventPartSpan{open, close, end};
    }
    open = end < text.size() ? end : std::string_view::npos;
  }
  return std::nullopt;
}

std::optional<EventPartSpan> eventPartRange(std::string_view text, std::int64_t part,
                                            const EventAudience& audience) {
  return scanEventPart(text, part, nullptr, audience);
}

std::optional<EventPart> eventPartTag(std::string_view text, std::int64_t part,
                                      const EventAudience& audience) {
  const std::optional<EventPartSpan> s = eventPartRange(text, part, audience);
  if (!s) return std::nullopt;
  return EventPart{std::string(text.substr(s->tagStart + 1, s->tagEnd - s->tagStart - 1)),
                   std::string(text.substr(s->tagEnd + 1, s->bodyEnd - s->tagEnd - 1))};
}

std::optional<std::int32_t> EventPartSpeaker(std::string_view text, std::int64_t part,
                                             const EventAudience& audience) {
  const std::optional<EventPart> p = eventPartTag(text, part, audience);
  if (!p) return std::nullopt;
  return audience.rules().speaker(p->tag);
}

std::optional<std::int32_t> tagSpeaker(std::string_view tag) {
  const std::size_t at = findFold(tag, "npc=");
  if (at == std::string_view::npos) return std::nullopt;
  std::int64_t n = 0;
  for (std::size_t i = at + 4; i < tag.size() && isDigit(tag[i]); ++i) {
    n = n * 10 + (tag[i] - '0');
    if (n > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  return static_cast<std::int32_t>(n);
}

std::optional<std::int32_t> secondGameTagNumber(std::string_view tag, std::string_view word) {
  const std::size_t at = findFold(tag, word);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = tag.substr(at + word.size()).substr(0, 5);
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r' ||
                             rest[i] == '\n' || rest[i] == '\v' || rest[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  std::int32_t n = 0;
  for (; i < rest.size() && isDigit(rest[i]); ++i) n = n * 10 + (rest[i] - '0');
  return negative ? -n : n;
}

std::string withoutHeroArms(std::string_view tag) {
  std::string out(tag);
  for (std::size_t i = 0; i < kHeroWords; ++i) {
    const std::string_view word = kAudienceWords[i].word;
    // A comma joins no letters, so replacing never makes a new occurrence: one pass serves.
    std::string replaced;
    std::size_t from = 0;
    for (std::size_t at = findFold(out, word); at != std::string_view::npos;
         at = findFold(out, word, at + word.size())) {
      replaced.append(out, from, at - from);
      replaced += ',';
      from = at + word.size();
    }
    replaced.append(out, from);
    out = std::move(replaced);
  }
  return out;
}

}  // namespace vellmark::game
