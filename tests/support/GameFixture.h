#pragma once
// A whole game in a test: engine, settings in a temporary folder, silent audio, the UI system
// at 1080 x 1920 and the real scene, driven frame by frame with a fixed step of 1/60 s.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/GameScene.h"
#include "audio/AudioManager.h"
#include "data/DataManager.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/Prefs.h"
#include "tests/support/GameControllerTestAccess.h"
#include "tests/support/TestSupport.h"
#include "engine/ui/UiSystem.h"
#include "game/DropRule.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "ui/GameUI.h"

namespace ovl::test {

class GameFixture : public ::testing::Test {
 protected:
  static constexpr float DT = 1.0f / 60.0f;

  // Builds the engine and the scene; presets run on the settings store before the scene exists
  // (the default marks the tutorial as seen, so Play starts a round). Runs no frame.
  void Build(const std::function<void(Prefs&)>& presets = [](Prefs& p) { p.SetInt("first_play", 1); },
             std::uint64_t seed = 7);
  // Build and run frame 0, which opens the main menu.
  void Launch(const std::function<void(Prefs&)>& presets = [](Prefs& p) { p.SetInt("first_play", 1); },
              std::uint64_t seed = 7);

  // One frame with this input (pointer positions in pixels of the 1080 x 1920 screen).
  void Frame(const FrameInput& input = {});
  void Frames(int count);
  // The primary pointer goes down at the screen centre (or at), and up in the next frame.
  void Tap();
  void TapAt(glm::vec2 at, bool named = false);
  // Down and up on the centre of a named control, over two frames, as a script's press line:
  // aimed at it by name, so a full-screen control's guard lets it through.
  void Press(const std::string& control);
  void Back();
  // From the menu into a round (Play), letting the menu fade out.
  void StartRound();

  // Lay the arc into the current ring's gap shifted by `offset` degrees counter-clockwise
  // (positive: hangs over the counter-clockwise edge), then tap.
  void AlignArc(float offset);
  void TapAligned(float offset) {
    AlignArc(offset);
    Tap();
  }
  // A player's tap in the first frame in which taps play and the drop would be what `wanted`
  // says (nothing laid into place by hand, so the round re-simulates); fails after 3000 frames.
  void TapWhen(const std::function<bool(const DropResult&)>& wanted);
  // `clean` clean drops, then a miss and NO THANKS, and `after` frames more.
  void PlayRound(int clean, int after);
  // Runs frames until the board has stopped animating (at most `limit` frames).
  void SettleBoard(int limit = 120);

  GameController& C() const { return scene->Controller(); }
  // The controller's inner steps and state, for setting up a position directly.
  GameControllerTestAccess Inside() const { return GameControllerTestAccess(scene->Controller()); }
  GameUI& Ui() const { return scene->Ui(); }
  RotatingCircle& Ring(int slot) const { return *C().Circles()[static_cast<std::size_t>(slot)]; }
  RotatingCircle& CurrentRing() const { return *C().CurrentCircle(); }
  MovingCircle& Arc() const { return *C().CurrentMovingCircleArc(); }
  AudioManager& Audio() const { return *AudioManager::Instance(); }
  DataManager& Data() const { return DataManager::Instance(); }
  // Audio requests made since `fromFrame`, in order.
  std::vector<std::string> AudioSince(std::uint64_t fromFrame) const;
  double Now() const { return engine->time.time; }
  std::uint64_t FrameCount() const { return engine->time.frameCount; }

  TempDir dataDir;
  // Runs after the update of every frame, before its end-of-frame routines: a test that wants
  // the frame drawn (a screen capture) draws it here.
  std::function<void()> drawStep;
  // Taps press in one frame and release in the next.
  PressThenRelease pointer;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GameScene> scene;
  int screenWidth = 1080;
  int screenHeight = 1920;

 private:
  void RunFrame(const FrameInput& input);
};

}  // namespace ovl::test
