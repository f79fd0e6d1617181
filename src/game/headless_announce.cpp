// The play world's announcements: the scripted event messages an installed mission raises while
// it is stepped, each with its text as the party's hero would read it.
#include "game/definitions.h"
#include "game/headless.h"
#include "game/scenariomission.h"
#include "installtext/installtext.h"

namespace vellmark::game {
namespace {

// The message that carries no text.
constexpr std::int32_t kReservedMessage = 255;

}  // namespace

std::string decodeInstallText(std::string_view bytes) {
  return installtext::installText(
             nullptr,
             installtext::textrows::heldCP866.holding(vfs::Bytes(bytes.begin(), bytes.end())),
             installtext::TextCode{})
      .text();
}

void PlayWorld::watchAnnouncements(const Mission* m, std::shared_ptr<const vfs::EntrySource> texts,
                                   const NPCFaces* faces, const data::Table* table) {
  if (m == nullptr) return;
  ann = NewAnnouncer(World, m->Raises);
  mission = m->Number;
  src = std::move(texts);
  eventText = tableFiles(table).eventText;
  edition = table != nullptr ? table->Edition : nullptr;
  audience = partyAudience(m->Party, faces);
}

void PlayWorld::sampleAnnouncements() {
  if (!ann) return;
  for (std::int32_t message : ann->Sample(World)) announced.push_back(announcementOf(message));
}

HeadlessAnnouncement PlayWorld::announcementOf(std::int32_t message) const {
  HeadlessAnnouncement a{.Message = message, .Tick = World.Tick()};
  if (message == kReservedMessage) {
    a.Reserved = true;
    return a;
  }
  // The second game keeps its event texts in the mission's text; the first game's reader
  // would find none there.
  std::optional<vfs::Bytes> text;
  if (mission >= 1 && message >= 1) {
    text = eventText != nullptr && edition != nullptr
               ? eventText(src.get(), *edition, mission, message)
               : ReadEventText(src.get(), mission, message);
  }
  if (!text) return a;
  a.Shipped = true;
  const std::string_view body(reinterpret_cast<const char*>(text->data()), text->size());
  for (std::int64_t part = 1;; ++part) {
    const std::optional<EventPart> p = eventPartTag(body, part, audience);
    if (!p) break;
    a.Parts.push_back(decodeInstallText(p->body));
  }
  a.Shown = !a.Parts.empty();
  return a;
}

}  // namespace vellmark::game
