// The play world's announcements: the scripted event messages an installed mission raises while
// it is stepped, each with its text as the party's hero would read it.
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
                                   const NPCFaces* faces) {
  if (m == nullptr) return;
  ann = NewAnnouncer(World, m->Raises);
  mission = m->Number;
  src = std::move(texts);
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
  const std::optional<vfs::Bytes> text = ReadEventText(src.get(), mission, message);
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
