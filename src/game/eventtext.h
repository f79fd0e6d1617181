// Event texts: the numbered messages and dialogues a mission's script raises, who reads them
// (the audience), and which variant of a part that audience gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/gamefiles.h"
#include "mapload/party.h"
#include "vfs/source.h"

namespace vellmark::game {

struct EventAudience;

// What is known of a speaker.
struct SpeakerFacts {
  bool female = false;
  bool mage = false;
  friend bool operator==(const SpeakerFacts&, const SpeakerFacts&) = default;
};

// A game's rules for reading event tags.
struct EventTags {
  bool (*accepts)(const EventAudience& audience, std::string_view tag) = nullptr;
  std::optional<std::int32_t> (*speaker)(std::string_view tag) = nullptr;
};
extern const EventTags firstEventTags;
extern const EventTags secondEventTags;

// Who reads an event text.
struct EventAudience {
  bool HeroFemale = false;
  bool HeroMage = false;
  const EventTags* tags = nullptr;  // none: the first game's rules
  std::function<bool(std::int64_t npc)> NPCPresent;
  std::function<std::optional<SpeakerFacts>(std::int32_t speaker)> Speaker;

  // The facts of the speaker a tag's "npc=" names, when the audience knows them.
  std::optional<SpeakerFacts> speakerFacts(std::string_view tag) const;
  const EventTags& rules() const { return tags != nullptr ? *tags : firstEventTags; }
};

// The first game's event text of a mission's event, unchanged; nothing when either number is
// below 1 or the file cannot be read.
std::optional<vfs::Bytes> ReadEventText(const vfs::EntrySource* src, std::int64_t mission,
                                        std::int64_t event);

// The audience of a carried party: its starting hero (else its first member) and, with faces,
// what each speaker is.
EventAudience partyAudience(const mapload::Party& party, const NPCFaces* faces);

// Positions of a found variant: its '<', its '>' and the end of its body.
struct EventPartSpan {
  std::size_t tagStart = 0;
  std::size_t tagEnd = 0;
  std::size_t bodyEnd = 0;
};
struct EventPart {
  std::string tag;
  std::string body;
};
using EventTagVisitor = std::function<void(std::string_view tag)>;

// The first variant of the part the audience accepts; every candidate tag goes to the visitor
// first.
std::optional<EventPartSpan> scanEventPart(std::string_view text, std::int64_t part,
                                           const EventTagVisitor& visitor,
                                           const EventAudience& audience);
std::optional<EventPartSpan> eventPartRange(std::string_view text, std::int64_t part,
                                            const EventAudience& audience);
std::optional<EventPart> eventPartTag(std::string_view text, std::int64_t part,
                                      const EventAudience& audience);
std::optional<std::int32_t> EventPartSpeaker(std::string_view text, std::int64_t part,
                                             const EventAudience& audience);

// The first game's "npc=" reading: the digits right after it, 0 when there are none or too many.
std::optional<std::int32_t> tagSpeaker(std::string_view tag);
// The second game's reading of a numeric attribute: within five characters after the word,
// blanks, a sign and digits.
std::optional<std::int32_t> secondGameTagNumber(std::string_view tag, std::string_view word);
// The tag with the hero words replaced by commas.
std::string withoutHeroArms(std::string_view tag);

}  // namespace vellmark::game
