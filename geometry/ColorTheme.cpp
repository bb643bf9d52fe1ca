/*
 * Shuffles the ring colours and walks through them pair by pair, blending from the previous to the
 * front colour. MoveToNextColor advances the shared indices and GetCircleColor reads the blend at
 * them. The reads index the shuffled list, so MoveToNextColor has to run first: its first call
 * draws the order.
 */
#include "geometry/ColorTheme.h"

#include <cmath>

#include "engine/Random.h"

namespace ovl {

// Draws without replacement, so each palette entry lands in the order once. It takes one number
// from the global Random per colour, which shifts what later users of that generator get.
void ColorTheme::RandomiseColors() {
  randomisedColors.clear();
  undrawn.assign(rotatingCirclesColor.begin(), rotatingCirclesColor.end());
  for (std::size_t i = 0; i < rotatingCirclesColor.size(); ++i) {
    const int k = Random::Global().Range(0, static_cast<int>(undrawn.size()));
    randomisedColors.push_back(undrawn[static_cast<std::size_t>(k)]);
    undrawn.erase(undrawn.begin() + k);
  }
}

void ColorTheme::MoveToNextColor(bool forceReset) {
  if (prevFrontColorIndex == -1 || forceReset) {
    RandomiseColors();
    prevFrontColorIndex = 0;
    frontColorIndex = 1;
    colorInterIndex = 0;
  } else {
    colorInterIndex += 1;
  }
  // Steps 0 to 12 belong to one pair. Step 12 is the front colour in full and step 0 of the next
  // pair starts from it, so within one order the colour does not jump.
  if (colorInterIndex <= maxColorInterpCount) return;
  colorInterIndex = 0;
  prevFrontColorIndex = frontColorIndex;
  frontColorIndex += 1;
  if (frontColorIndex >= static_cast<int>(rotatingCirclesColor.size())) {
    // A new order; the colour being left is whatever it holds at the old index.
    RandomiseColors();
    frontColorIndex = 0;
  }
}

Color ColorTheme::GetCircleColor() {
  if (prevFrontColorIndex == -1) {
    frontColorIndex = 1;
    prevFrontColorIndex = 0;
  }
  return Lerp(randomisedColors[static_cast<std::size_t>(prevFrontColorIndex)],
              randomisedColors[static_cast<std::size_t>(frontColorIndex)],
              static_cast<float>(colorInterIndex) / static_cast<float>(maxColorInterpCount));
}

// Works from the indices passed in, not the current ones, so a ring can be coloured from an
// earlier state.
Color ColorTheme::GetColorFromIndex(int prevColorIndex, int colorIndex, int interpColorIndex, int posIndex) const {
  const Color c = Lerp(randomisedColors[static_cast<std::size_t>(prevColorIndex)],
                       randomisedColors[static_cast<std::size_t>(colorIndex)],
                       static_cast<float>(interpColorIndex) / static_cast<float>(maxColorInterpCount));
  const Color darker{0.9f * c.r, 0.9f * c.g, 0.9f * c.b, 1.0f};
  // Position 10 is the outermost possible; each step in goes a tenth of the way to endColor.
  return Lerp(darker, endColor, static_cast<float>(10 - posIndex) / 10.0f);
}

Color ColorTheme::GetInterpColor(int interpIndex, const Color& startColor, const Color& endColorValue) const {
  return Lerp(startColor, endColorValue, static_cast<float>(interpIndex) / static_cast<float>(maxColorInterpCount));
}

// Straight-line distance over red, green and blue, leaving alpha out: (0, 0, 0) to (1, 1, 1) gives
// about 1.732.
float ColorTheme::ColorDistance(const Color& color1, const Color& color2) {
  const float dr = color1.r - color2.r;
  const float dg = color1.g - color2.g;
  const float db = color1.b - color2.b;
  const double sum = static_cast<double>(dr) * dr + static_cast<double>(dg) * dg + static_cast<double>(db) * db;
  return static_cast<float>(std::sqrt(sum));
}

}  // namespace ovl
