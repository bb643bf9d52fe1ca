// How long a frame of the board takes, and how much it allocates, on a full board of ten rings
// with pieces on them: updates alone, a whole offscreen frame at 1080 x 1920, one ring-sector
// rebuild, a frame of play with the HUD showing, and as baselines the same triangles drawn with
// SDL directly, with and without the feathered edges. It measures and reports; it asserts
// nothing. scripts/perf.sh runs it and prints the ratios.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "app/Autoplayer.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "app/Runner.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/FrameStep.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "game/RotatingCircle.h"
#include "ui/GameUI.h"

// Heap allocations are counted twice: ours, through operator new, and every one of the whole
// process (SDL and the other C libraries included) at the C allocator, which this binary
// interposes over glibc's.
namespace {
std::atomic<long> allocations{0};      // operator new
std::atomic<long> mallocCalls{0};      // malloc, calloc, realloc, memalign and friends
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void free(void* p) noexcept { __libc_free(p); }
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ovl {
namespace {

constexpr int WIDTH = 1080;
constexpr int HEIGHT = 1920;
constexpr float DT = 1.0f / 60.0f;

// Passes every draw on and keeps a copy of the last frame's triangles for the SDL baseline.
class RecordingBackend : public RenderBackend {
 public:
  explicit RecordingBackend(RenderBackend& target) : inner(target) {}
  int Width() const override { return inner.Width(); }
  int Height() const override { return inner.Height(); }
  void BeginFrame(const Color& clear) override {
    if (recording) batches.clear();
    inner.BeginFrame(clear);
  }
  void DrawTriangles(std::span<const DrawVertex> v, std::span<const int> i, TextureId texture) override {
    if (recording && texture == 0) batches.push_back({{v.begin(), v.end()}, {i.begin(), i.end()}});
    inner.DrawTriangles(v, i, texture);
  }
  TextTexture RenderText(std::string_view text, int size, bool bold) override { return inner.RenderText(text, size, bold); }
  void DestroyTexture(TextureId id) override { inner.DestroyTexture(id); }
  void EndFrame() override { inner.EndFrame(); }
  bool ReadPixels(Image& out) override { return inner.ReadPixels(out); }

  struct Batch {
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
  };
  bool recording = false;
  std::vector<Batch> batches;

 private:
  RenderBackend& inner;
};

// A whole game, offscreen, played by the autoplayer until all ten ring slots are on the board
// (the outer ring has no piece yet; every other one has its fill piece).
struct FullBoard {
  FullBoard() {
    Log::SetQuiet(true);
    folder = std::filesystem::temp_directory_path() / "ovalith-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    offscreen = OffscreenTarget::Create(WIDTH, HEIGHT, FindAssetsDir() / "Fonts", &error);
    recorder = std::make_unique<RecordingBackend>(offscreen->Renderer());
    engine = std::make_unique<Engine>();
    EngineSetup setup;
    setup.dataDir = folder;
    setup.cacheDir = folder;
    setup.seed = 1;
    setup.assetsDir = FindAssetsDir();
    setup.presets = [](Prefs& prefs) { prefs.SetInt("first_play", 1); };
    setup.width = WIDTH;
    setup.height = HEIGHT;
    OpenEngine(*engine, std::move(setup));
    scene = std::make_unique<GameScene>(*engine);
    drawing.draw = [this] { renderer.Draw(*engine, &scene->MainCamera(), *recorder); };
    drawing.everyFrame = true;
    Autoplayer player;
    PressThenRelease pointer;
    for (int frame = 0; frame < 20000; ++frame) {
      FrameInput input;
      pointer.Release(input);
      if (auto action = player.Decide(*scene, engine->time.time)) {
        pointer.Press(input, action->kind == AutoplayAction::Kind::Press
                                 ? engine->ui->ScreenRect(*scene->Control(action->control)).Center()
                                 : glm::vec2{WIDTH * 0.5f, HEIGHT * 0.5f});
      }
      Step(input, false);
      int active = 0;
      for (RotatingCircle* ring : scene->Controller().Circles()) active += ring != nullptr && ring->Owner().ActiveSelf();
      if (active == GameController::NO_ARCS && scene->Controller().CutEffects().size() >= GameController::NO_ARCS - 1 &&
          !scene->Controller().IsAnimationRunning())
        break;
    }
  }
  ~FullBoard() {
    scene.reset();
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  void Step(const FrameInput& input, bool draw) {
    if (StepFrame(*engine, input, DT, draw ? drawing : FrameDrawing{})) recorder->EndFrame();
  }

  std::filesystem::path folder;
  std::unique_ptr<OffscreenTarget> offscreen;
  std::unique_ptr<RecordingBackend> recorder;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GameScene> scene;
  SceneRenderer renderer;
  FrameDrawing drawing;
};

FullBoard& Board() {
  static FullBoard board;
  return board;
}

struct AllocationCounts {
  long ours = allocations.load();
  long all = mallocCalls.load();
};

// Per frame: ours (operator new) and all (every call into the C allocator, ours included).
void ReportAllocations(benchmark::State& state, const AllocationCounts& before, const char* per = "frame") {
  const AllocationCounts now;
  state.counters[std::string("allocs_per_") + per] =
      benchmark::Counter(static_cast<double>(now.ours - before.ours), benchmark::Counter::kAvgIterations);
  state.counters[std::string("mallocs_per_") + per] =
      benchmark::Counter(static_cast<double>(now.all - before.all), benchmark::Counter::kAvgIterations);
}

void BM_FrameUpdateOnly(benchmark::State& state) {
  FullBoard& board = Board();
  const AllocationCounts before;
  for (auto _ : state) board.Step({}, false);
  ReportAllocations(state, before);
}
BENCHMARK(BM_FrameUpdateOnly);

void BM_OffscreenFrame1080x1920(benchmark::State& state) {
  FullBoard& board = Board();
  const AllocationCounts before;
  for (auto _ : state) board.Step({}, true);
  ReportAllocations(state, before);
  state.counters["world_triangles"] = board.renderer.LastTriangleCount();
}
BENCHMARK(BM_OffscreenFrame1080x1920)->Unit(benchmark::kMillisecond);

void BM_PlayFrameWithHud(benchmark::State& state) {
  FullBoard& board = Board();
  GameUI& ui = board.scene->Ui();
  state.counters["hud_showing"] = ui.hudElements.isShowing ? 1 : 0;
  // Warm up: the score text's texture exists once it has been drawn.
  board.Step({}, true);
  const AllocationCounts before;
  for (auto _ : state) board.Step({}, true);
  ReportAllocations(state, before);
}
BENCHMARK(BM_PlayFrameWithHud)->Unit(benchmark::kMillisecond);

void BM_RingSectorRebuild(benchmark::State& state) {
  FullBoard& board = Board();
  BuildCircleMesh& mesh = board.scene->Controller().CurrentCircle()->CircleMesh();
  const AllocationCounts before;
  for (auto _ : state) mesh.RecalculateMesh(mesh.uv1, mesh.uv2, true);
  ReportAllocations(state, before, "rebuild");
  state.counters["stations"] = mesh.count;
}
BENCHMARK(BM_RingSectorRebuild);

// The baselines: the triangles of one frame of the full board, drawn with SDL_RenderGeometry
// (blended, as SDL draws translucent geometry) on a software renderer of the same size, with
// none of the engine around them; once as the frame has them, and once without the feathered
// edges (the triangles with a vertex faded to nothing).
void SdlDirect(benchmark::State& state, bool withFringe) {
  FullBoard& board = Board();
  board.recorder->recording = true;
  board.Step({}, true);
  board.recorder->recording = false;
  std::vector<std::vector<SDL_Vertex>> batches;
  int triangles = 0;
  for (const auto& b : board.recorder->batches) {
    auto sdl = [&](int i) {
      const DrawVertex& d = b.vertices[static_cast<std::size_t>(i)];
      auto byte = [](float c) { return static_cast<Uint8>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
      return SDL_Vertex{{d.x, d.y}, {byte(d.color.r), byte(d.color.g), byte(d.color.b), byte(d.color.a)}, {d.u, d.v}};
    };
    std::vector<SDL_Vertex> v;
    for (std::size_t t = 0; t + 2 < b.indices.size(); t += 3) {
      const SDL_Vertex tri[3] = {sdl(b.indices[t]), sdl(b.indices[t + 1]), sdl(b.indices[t + 2])};
      const bool fringe = tri[0].color.a == 0 || tri[1].color.a == 0 || tri[2].color.a == 0;
      if (fringe && !withFringe) continue;
      v.insert(v.end(), tri, tri + 3);
    }
    triangles += static_cast<int>(v.size() / 3);
    if (!v.empty()) batches.push_back(std::move(v));
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  const AllocationCounts before;
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 15, 18, 38, 255);
    SDL_RenderClear(renderer);
    for (const auto& b : batches)
      SDL_RenderGeometry(renderer, nullptr, b.data(), static_cast<int>(b.size()), nullptr, 0);
    SDL_RenderFlush(renderer);
  }
  ReportAllocations(state, before);
  state.counters["triangles"] = triangles;
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

void BM_SdlDirectSameTriangles(benchmark::State& state) { SdlDirect(state, true); }
BENCHMARK(BM_SdlDirectSameTriangles)->Unit(benchmark::kMillisecond);

void BM_SdlDirectWithoutFringe(benchmark::State& state) { SdlDirect(state, false); }
BENCHMARK(BM_SdlDirectWithoutFringe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovl

BENCHMARK_MAIN();
