// Event texts on arbitrary bytes: every part number the text might name is looked up for a hero
// of each sex and class under both games' tag rules, with a speaker and a presence test that
// answer from the input; a found variant must lie inside the text, its tag between its angle
// brackets, and the speaker the rules read must be the one the found tag gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/eventtext.h"

using namespace vellmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t bits = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  game::EventAudience a;
  a.HeroFemale = (bits & 1) != 0;
  a.HeroMage = (bits & 2) != 0;
  a.tags = (bits & 4) != 0 ? &game::secondEventTags : &game::firstEventTags;
  a.NPCPresent = [bits](std::int64_t n) { return ((n ^ bits) & 1) != 0; };
  if ((bits & 8) != 0) {
    a.Speaker = [bits](std::int32_t n) -> std::optional<game::SpeakerFacts> {
      if (n % 3 == 0) return std::nullopt;
      return game::SpeakerFacts{.female = ((n ^ bits) & 1) != 0, .mage = (n & 2) != 0};
    };
  }
  for (std::int64_t part = -1; part <= 12; ++part) {
    const auto span = game::eventPartRange(text, part, a);
    if (!span) continue;
    if (!(span->tagStart < span->tagEnd && span->tagEnd < span->bodyEnd + 1 &&
          span->bodyEnd <= text.size() && text[span->tagStart] == '<' &&
          text[span->tagEnd] == '>')) {
      __builtin_trap();
    }
    const auto p = game::eventPartTag(text, part, a);
    if (!p || p->tag != text.substr(span->tagStart + 1, span->tagEnd - span->tagStart - 1)) {
      __builtin_trap();
    }
    if (game::EventPartSpeaker(text, part, a) != a.rules().speaker(p->tag)) __builtin_trap();
    (void)game::withoutHeroArms(p->tag);
  }
  return 0;
}
