#include "tests/support/GameFixture.h"

#include <atomic>
#include <random>

#include "app/Autoplayer.h"
#include "app/EngineSetup.h"
#include "engine/Application.h"

namespace ovl::test {

void GameFixture::Build(const std::function<void(Prefs&)>& presets, std::uint64_t seed) {
  scene.reset();
  engine.reset();
  engine = std::make_unique<Engine>();
  EngineSetup setup;
  setup.dataDir = dataDir.Path() / "data";
  setup.cacheDir = dataDir.Path() / "cache";
  setup.seed = seed;
  setup.assetsDir = OVALITH_TEST_ASSETS_DIR;
  setup.presets = presets;
  setup.width = screenWidth;
  setup.height = screenHeight;
  OpenEngine(*engine, std::move(setup));
  scene = std::make_unique<GameScene>(*engine);
}

void GameFixture::Launch(const std::function<void(Prefs&)>& presets, std::uint64_t seed) {
  Build(presets, seed);
  Frame();
}

void GameFixture::Frame(const FrameInput& input) {
  FrameInput frame = input;
  pointer.Release(frame);
  RunFrame(frame);
}

void GameFixture::RunFrame(const FrameInput& input) {
  FrameDrawing drawing;
  drawing.draw = drawStep;
  drawing.everyFrame = true;
  StepFrame(*engine, input, DT, drawing);
}

void GameFixture::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void GameFixture::TapAt(glm::vec2 at, bool named) {
  FrameInput down;
  pointer.Release(down);
  pointer.Press(down, at);
  down.pointerNamed = named;
  RunFrame(down);
  Frame();  // the release
}

void GameFixture::Tap() { TapAt({screenWidth * 0.5f, screenHeight * 0.5f}); }

void GameFixture::Press(const std::string& control) {
  GameObject* object = scene->Control(control);
  ASSERT_NE(object, nullptr) << control;
  TapAt(engine->ui->ScreenRect(*object).Center(), true);
}

void GameFixture::Back() {
  FrameInput input;
  input.backDown = true;
  Frame(input);
}

void GameFixture::StartRound() {
  Press("playButton");
  Frames(40);  // the menu fades out and the HUD pops in
}

void GameFixture::AlignArc(float offset) {
  // The gap of a ring with rotation p and solid part 0..E runs from p to p + 360 - E; an arc of
  // size A with screen rotation q covers q - A to q. Lay its counter-clockwise end on the gap's
  // counter-clockwise edge, moved by offset.
  RotatingCircle& ring = CurrentRing();
  const float gapCcwEdge = ring.Owner().WorldRotationZ() + 360.0f - ring.CircleMesh().endAngle;
  // The controller polls before anything turns in a frame, so the next tap sees exactly this.
  Arc().Owner().SetWorldRotationZ(gapCcwEdge + offset);
}

void GameFixture::SettleBoard(int limit) {
  for (int i = 0; i < limit && C().IsAnimationRunning(); ++i) Frame();
}

std::vector<std::string> GameFixture::AudioSince(std::uint64_t fromFrame) const {
  std::vector<std::string> out;
  for (const auto& [frame, name] : Audio().RequestLog()) {
    if (frame >= fromFrame) out.push_back(name);
  }
  return out;
}

void GameFixture::TapWhen(const std::function<bool(const DropResult&)>& wanted) {
  for (int i = 0; i < 3000; ++i) {
    const auto drop = Autoplayer::DropNow(*scene);
    if (!C().IsAnimationRunning() && !C().IsGameOver() && drop && wanted(*drop)) {
      Tap();
      return;
    }
    Frame();
  }
  FAIL() << "no such drop came";
}

void GameFixture::PlayRound(int clean, int after) {
  for (int i = 0; i < clean; ++i) TapWhen([](const DropResult& d) { return d.clean; });
  TapWhen([](const DropResult& d) { return d.miss; });
  Frames(30);
  Press("continueNoButton");
  Frames(after);
}

}  // namespace ovl::test
