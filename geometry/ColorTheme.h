#pragma once
// The palette and its slow drift: the ring colours in a random order, stepped a little towards
// the next colour with every tap (13 steps a pair), a fixed end colour that rings blend towards
// as they move inwards, and the background, arc and new-ring colours.

#include <vector>

#include "engine/Color.h"

namespace ovl {

class ColorTheme {
 public:
  // Scene values.
  Color bgColor;
  std::vector<Color> rotatingCirclesColor;  // at least two
  std::vector<Color> movingArcColor;        // only the first is used
  Color startMovingCircleFadeColor;
  Color endColor;

  void MoveToNextColor(bool forceReset);
  Color GetCircleColor();
  Color GetColorFromIndex(int prevColorIndex, int colorIndex, int interpColorIndex, int posIndex) const;
  Color GetInterpColor(int interpIndex, const Color& startColor, const Color& endColorValue) const;
  static float ColorDistance(const Color& color1, const Color& color2);

  const Color& BgColor() const { return bgColor; }
  const Color& MovingArcColor() const { return movingArcColor.front(); }
  const Color& StartMovingCircleFadeColor() const { return startMovingCircleFadeColor; }
  const Color& EndColor() const { return endColor; }
  int FrontColorIndex() const { return frontColorIndex; }
  int PrevColorIndex() const { return prevFrontColorIndex; }
  int ColorInterIndex() const { return colorInterIndex; }
  int MaxColorInterpCount() const { return maxColorInterpCount; }
  const std::vector<Color>& RandomisedColors() const { return randomisedColors; }

 private:
  void RandomiseColors();

  std::vector<Color> randomisedColors;
  // The colours not yet drawn while a new order is made; kept so a new order allocates nothing.
  std::vector<Color> undrawn;
  int frontColorIndex = 0;
  int prevFrontColorIndex = -1;  // -1: not started
  int maxColorInterpCount = 12;
  int colorInterIndex = 0;
};

}  // namespace ovl
