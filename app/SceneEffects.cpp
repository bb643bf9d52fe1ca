/*
 * Time-driven feedback for objects on the screens. The Play methods only record a start time and
 * starting values; Update then works out scale, offset or colour afresh from the time elapsed, so
 * nothing accumulates from frame to frame. The score pop and the countdown ring have no trigger:
 * they compare a watched text with the one last seen. The tutorial's caption has no Update and
 * moves on through OnStep.
 */
#include "app/SceneEffects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "game/RotatingCircle.h"

namespace ovl {

namespace {
// Succeeds only if the whole text is a number. "12a" fails yet leaves 12 in `out`, so read it only
// on success.
bool ParseInt(const std::string& text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

void ScorePop::Update() {
  if (score == nullptr) return;
  if (score->Text() != lastText) {
    lastText = score->Text();
    int value = 0;
    if (ParseInt(lastText, value)) {
      if (value > lastValue) {
        popping = true;
        startTime = Time::Now();
      }
      // Stored on a fall too: after 7 drops to 0, the next 1 pops again.
      lastValue = value;
    }
  }
  if (!popping) return;
  const float k = static_cast<float>((Time::Now() - startTime) / SECONDS);
  if (k >= 1.0f) {
    popping = false;
    Owner().SetLocalScale({1.0f, 1.0f, 1.0f});
    return;
  }
  // Half a sine wave: 1 at k = 0, PEAK at k = 0.5, back to 1 at k = 1.
  const float s = 1.0f + (PEAK - 1.0f) * std::sin(std::numbers::pi_v<float> * std::clamp(k, 0.0f, 1.0f));
  Owner().SetLocalScale({s, s, 1.0f});
}

void CountdownRingFill::Update() {
  if (digits == nullptr || ring == nullptr) return;
  if (digits->Text() != lastText) {
    lastText = digits->Text();
    int d = 0;
    if (ParseInt(lastText, d)) digit = std::clamp(d, 0, 5);
    stamp = Time::Now();
  }
  const float run = static_cast<float>(std::clamp((Time::Now() - stamp) / stepSeconds, 0.0, 1.0));
  // Digit 5 runs from 6/6 to 5/6, exactly where digit 4 starts, so the ring doesn't jump between
  // digits.
  fraction = (static_cast<float>(digit) + 1.0f - run) / 6.0f;
  // A new shape only when the ring has moved by a visible step.
  const int step = static_cast<int>(std::lround(fraction * 360.0f));
  if (step == shownStep) return;
  shownStep = step;
  if (!shape) shape = std::make_shared<Sprite>();
  sprites::DrawCountdownRing(fraction, *shape);
  ring->sprite = shape;
}

void GiveWay::Update() {
  if (group == nullptr || incoming == nullptr) return;
  const bool crossing = incoming->Owner().ActiveInHierarchy();
  // Gone by the time the tutorial's title is a third of the way in.
  group->alpha = crossing ? std::clamp(1.0f - 3.0f * incoming->color.a, 0.0f, 1.0f) : 1.0f;
}

void TutorialCaption::OnEnable() {
  line = 0;
  lastStep = 0;
  Show();
}

void TutorialCaption::OnStep(int step) {
  // Only a change to 1 counts, and a drop that comes too soon is spent, not deferred, since
  // lastStep is updated regardless.
  if (step == 1 && lastStep != 1 && line + 1 < lines.size() && Time::Now() - shownAt >= MIN_SECONDS) {
    ++line;
    Show();
  }
  lastStep = step;
}

void TutorialCaption::Show() {
  shownAt = Time::Now();
  if (text != nullptr && line < lines.size()) text->SetText(lines[line]);
}

void CleanDropPulse::Play(const RotatingCircle& ring) { PlayAt(ring.Owner().LocalScale().x); }

void CleanDropPulse::PlayAt(float scale) {
  baseScale = scale;
  startTime = Time::Now();
  playing = true;
  Owner().SetActive(true);
  Owner().SetLocalScale({baseScale, baseScale, 1.0f});
}

void CleanDropPulse::Update() {
  if (!playing) return;
  const float k = static_cast<float>((Time::Now() - startTime) / seconds);
  auto* renderer = Owner().GetComponent<MeshRenderer>();
  if (k >= 1.0f || renderer == nullptr) {
    playing = false;
    Owner().SetActive(false);
    return;
  }
  // Fast at first, then slowing: k = 0.5 gives 0.75, so a spread of 0.16 has opened by 0.12.
  const float ease = 1.0f - (1.0f - k) * (1.0f - k);
  const float s = baseScale * (1.0f + spread * ease);
  Owner().SetLocalScale({s, s, 1.0f});
  renderer->OwnMaterial().SetColor("_Color", Color(color.r, color.g, color.b, color.a * (1.0f - k)));
}

void BoardShake::Play() {
  // Replayed in mid-swing, the shake keeps its first rest position; taking the current one would
  // leave the object displaced.
  if (!playing) rest = Owner().LocalPosition();
  playing = true;
  startTime = Time::Now();
}

void BoardShake::Update() {
  if (!playing) return;
  const float t = static_cast<float>(Time::Now() - startTime);
  if (t >= SECONDS) {
    playing = false;
    Owner().SetLocalPosition(rest);
    return;
  }
  // Three swings in the time, each smaller than the last.
  const float k = t / SECONDS;
  const float x = amplitude * (1.0f - k) * (1.0f - k) * std::sin(2.0f * std::numbers::pi_v<float> * 3.0f * k);
  Owner().SetLocalPosition(rest + glm::vec3(x, 0.0f, 0.0f));
}

}  // namespace ovl
