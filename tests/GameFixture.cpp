#include "tests/GameFixture.h"

#include <atomic>
#include <random>

#include "engine/Application.h"

namespace ovl::test {

void GameFixture::Build(const std::function<void(Prefs&)>& presets, std::uint64_t seed) {
  scene.reset();
  engine.reset();
  engine = std::make_unique<Engine>();
  engine->app.persistentDataPath = dataDir.Path() / "data";
  engine->app.temporaryCachePath = dataDir.Path() / "cache";
  std::filesystem::create_directories(engine->app.persistentDataPath);
  std::filesystem::create_directories(engine->app.temporaryCachePath);
  engine->random.Seed(seed);
  engine->prefs = std::make_unique<Prefs>(engine->app.persistentDataPath / "settings.json");
  engine->prefs->Load();
  if (presets) presets(*engine->prefs);
  engine->audio = std::make_unique<SilentAudioDevice>(OVALITH_TEST_ASSETS_DIR);
  engine->ui = std::make_unique<UiSystem>(engine->scene);
  engine->SetScreenSize(screenWidth, screenHeight);
  scene = std::make_unique<GameScene>(*engine);
}

void GameFixture::Launch(const std::function<void(Prefs&)>& presets, std::uint64_t seed) {
  Build(presets, seed);
  Frame();
}

void GameFixture::Frame(const FrameInput& input) {
  engine->BeginFrame(input, DT);
  engine->Update();
  if (drawStep) drawStep();
  engine->EndFrame();
}

void GameFixture::Frames(int count) {
  for (int i = 0; i < count; ++i) Frame();
}

void GameFixture::TapAt(glm::vec2 at, bool named) {
  FrameInput down;
  down.pointerDown = true;
  down.pointerNamed = named;
  down.pointerHeld = true;
  down.pointerPosition = at;
  Frame(down);
  FrameInput up;
  up.pointerUp = true;
  up.pointerPosition = at;
  Frame(up);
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

}  // namespace ovl::test
