#pragma once
// Small touches of feedback on the screens, none of which changes what the screens say: the
// score's pop at each point, the countdown's draining ring, the menu giving way to the tutorial
// as it fades in, and the pulse of a clean drop.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/ui/Ui.h"

namespace ovl {

class RotatingCircle;

// Pops its object (scale up to 1.25 and back in 0.18 s) whenever the watched score text shows
// a higher number than before; a lower one (a new round) just sets the count.
class ScorePop : public Behaviour {
 public:
  static constexpr float PEAK = 1.25f;
  static constexpr float SECONDS = 0.18f;
  const UiText* score = nullptr;
  void Update() override;
  bool Popping() const { return popping; }

 private:
  std::string lastText;
  int lastValue = 0;
  bool popping = false;
  double startTime = 0.0;
};

// Draws the time left of the continue offer as a ring around its digit, in step with them:
// a digit d that has just appeared stands for (d + 1) / 6 of the ring, and the ring runs down
// to d / 6 over the digit's time.
class CountdownRingFill : public Behaviour {
 public:
  const UiText* digits = nullptr;
  UiImage* ring = nullptr;
  double stepSeconds = 0.696;
  void OnEnable() override { lastText.clear(); }
  void Update() override;
  float Fraction() const { return fraction; }

 private:
  std::string lastText;
  int digit = 5;
  double stamp = 0.0;
  float fraction = 1.0f;
  int shownStep = -1;
  std::shared_ptr<Sprite> shape;  // the ring as shown, redrawn in place
};

// The group of the menu's elements fades out three times as fast as the tutorial's texts fade
// in, so the two never show through each other where they cross.
class GiveWay : public Behaviour {
 public:
  CanvasGroup* group = nullptr;
  const UiText* incoming = nullptr;  // the tutorial's title
  void Update() override;
};

// The tutorial's one line: the first of `lines` when the tutorial's text appears, the next one
// at each of its automatic drops, the last one from then on. A line stays at least
// MIN_SECONDS, long enough to read: a drop sooner than that (the first one often comes at once,
// the arc starting in its gap) leaves it.
class TutorialCaption : public Behaviour {
 public:
  static constexpr double MIN_SECONDS = 1.5;
  UiText* text = nullptr;
  std::vector<std::string> lines;
  void OnEnable() override;
  // The tutorial's step: 1 in the frame of an automatic drop, 0 while it waits.
  void OnStep(int step);
  std::size_t Line() const { return line; }

 private:
  void Show();
  std::size_t line = 0;
  int lastStep = 0;
  double shownAt = 0.0;
};

// A white ring that opens out of a ring that has just been filled cleanly, and fades. With a
// wider spread, a longer time and a colour of its own it is the burst of a new best.
class CleanDropPulse : public Behaviour {
 public:
  static constexpr float SECONDS = 0.32f;
  float seconds = SECONDS;
  float spread = 0.16f;  // how far it opens, of its starting size
  Color color = Color(1.0f, 1.0f, 1.0f, 0.85f);
  void Play(const RotatingCircle& ring);
  void PlayAt(float scale);
  void Update() override;
  bool Playing() const { return playing; }

 private:
  bool playing = false;
  double startTime = 0.0;
  float baseScale = 1.0f;
};

// Shakes its object (the camera, so the whole board) side to side for a moment, dying away.
class BoardShake : public Behaviour {
 public:
  static constexpr float SECONDS = 0.35f;
  float amplitude = 1.2f;  // world units, at the start
  void Play();
  void Update() override;
  bool Playing() const { return playing; }

 private:
  bool playing = false;
  double startTime = 0.0;
  glm::vec3 rest{0.0f};
};

}  // namespace ovl
