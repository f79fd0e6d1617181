// Deciding, call by call, whether captured text still shows on the native picture exactly as
// drawn. Kept texts are erased from the picture and redrawn at window scale; the decision asks
// an oracle about pixels instead of reading the picture itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/image.h"
#include "render/text/capture.h"

namespace vellmark::textsmooth {

enum class Fate : std::uint8_t {
  Kept = 0,
  Blank = 1,
  Repeat = 2,
  Hidden = 3,
  Translucent = 4,
  Undecided = 5,
  Unrecorded = 6,
};

std::string String(Fate f);

struct Outcome {
  textsmooth::Fate Fate = Fate::Kept;
  // The adjusted call for "kept"; a zero call otherwise.
  text::DrawCall Call;
};

struct Oracle {
  // 0: the picture does not show the colour there; 1: it does; 2: cannot tell.
  std::function<int(std::int64_t x, std::int64_t y, text::Color c)> Verdict;
  // When an opaque draw of exactly c shows at the point: the colour that lay under it.
  std::function<std::pair<text::Color, bool>(std::int64_t x, std::int64_t y, text::Color c)> Below;
  // State 1 with the composed tint when c was painted opaque there and translucent layers were
  // drawn over it; 0 when c is not what was painted; 2 when it cannot tell.
  std::function<std::pair<text::Color, int>(std::int64_t x, std::int64_t y, text::Color c)>
      TintAbove;
};

// One outcome per call; false when any call is undecided.
std::pair<std::vector<Outcome>, bool> Explain(const std::vector<text::DrawCall>& calls,
                                              text::Rect64 bounds, const Oracle& oracle);
std::pair<std::vector<text::DrawCall>, bool> DecideWith(const std::vector<text::DrawCall>& calls,
                                                        text::Rect64 bounds, const Oracle& oracle);
// Decides on the picture's exact pixels.
std::pair<std::vector<text::DrawCall>, bool> Decide(const image::RGBA& pic,
                                                    const std::vector<text::DrawCall>& calls);
// Decide, then erase the kept calls from the picture.
std::vector<text::DrawCall> Settle(image::RGBA& pic, const std::vector<text::DrawCall>& calls);
// Restores the under-colours of the calls' visible pixels, the lowest call last.
void Erase(image::RGBA& pic, const std::vector<text::DrawCall>& calls);

}  // namespace vellmark::textsmooth
