// Blows: whether a strike hits, the damage it deals after absorption and protection, the
// relations it turns hostile, and the experience it pays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "errs/errs.h"

namespace vellmark::sim {

struct World;
struct Entity;
struct BlowProfile;
struct CastObservation;

Status resolveBlow(World& w, std::size_t attacker, std::size_t victim, CastObservation* observer);
// The first value of a blow: the first game's (the spread always drawn) and the second's.
std::int32_t spreadFirstBlowValue(World& w, const BlowProfile& rule, std::size_t attacker);
std::int32_t effectsFirstBlowValue(World& w, const BlowProfile& rule, std::size_t attacker);
// Whether the victim, as it was before the blow, pays experience for damage.
bool paidBeforeBlow(const World& w, const Entity& before);
Status payExperience(World& w, std::size_t attacker, std::size_t victim, std::int64_t damage,
                     bool paid);
// The second game's scaling of an experience award by the earner's mind.
std::int64_t xpGain(std::int64_t amount, std::int32_t mind);

// Relations on blows: the attacker's side turns hostile to the victim's, and the victim's back
// by mode 0 or through `reverse` for mode 1 (area hits).
using ReverseFlip = void (*)(World& w, std::size_t attacker, std::size_t victim);
void flipOnBlowWith(World& w, std::size_t attacker, std::size_t victim, std::uint8_t mode,
                    ReverseFlip reverse);
void reverseHostileOnBlow(World& w, std::size_t attacker, std::size_t victim);
// The second game's reverse for area hits: a side tolerates eleven hits on a healthy unit.
void reverseHostileOnAreaGate(World& w, std::size_t attacker, std::size_t victim);
// The reverse entry of the world's blow-relation row.
ReverseFlip blowReverse(const World& w);

}  // namespace vellmark::sim
