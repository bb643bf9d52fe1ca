// How long a frame of the board takes, and how much it allocates, on a full board of ten rings
// with pieces on them: updates alone, a whole offscreen frame at 1080 x 1920, one ring-sector
// rebuild, a frame of play with the HUD showing, still and stepping-in frames with the sectors on
// 60 stations a turn against the scene's own count (also without the fill), and as baselines the same triangles drawn with
// SDL directly, with and without the feathered edges. It measures and reports; it asserts
// nothing. scripts/perf.sh runs it and prints the ratios.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "app/Autoplayer.h"
#include "app/EngineSetup.h"
#include "app/GameScene.h"
#include "app/Runner.h"
#include "app/SceneValues.h"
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
#include "geometry/BuildCircleMesh.h"
#include "ui/GameUI.h"

// Heap allocations are counted twice: ours, through operator new, and every one of the whole
// process (SDL and the other C libraries included) at the C allocator, which this binary
// interposes over glibc's.
namespace {
std::atomic<long> allocations{0};      // operator new
std::atomic<long> mallocCalls{0};      // malloc, calloc, realloc, memalign and friends

// With OVALITH_BENCH_ALLOC_TRACE set, the minute of real play prints the call stack of every
// malloc inside a counted frame (to find what allocates; symbols need -rdynamic or addr2line).
std::atomic<bool> tracing{false};
thread_local bool inTrace = false;
void TraceAllocation() {
  if (!tracing.load(std::memory_order_relaxed) || inTrace) return;
  inTrace = true;
  void* frames[24];
  const int n = backtrace(frames, 24);
  backtrace_symbols_fd(frames, n, 2);
  static const char line[] = "----\n";
  (void)!write(2, line, sizeof line - 1);
  inTrace = false;
}
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  TraceAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  TraceAllocation();
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
  mallocCalls.fetch_add(1, std::memory_order_relaxed);
  TraceAllocation();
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
    if (discardUntextured && texture == 0) return;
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
  // Drops the untextured triangles (the board's), so a frame costs only what the CPU does before
  // the fill: in a window, the fill is the GPU's.
  bool discardUntextured = false;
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

// The cost of the ring sectors' station count: the same full board with every ring, arc and piece
// (and the pooled copies) built on `stations` stations a turn: 60 (6 degrees), the scene's own
// count, and 1,440 (a quarter degree, fine enough to draw every arc within 0.25 degrees without
// true ends). The game's sectors are the ones built on the scene's count; the board is put back
// afterwards.
std::vector<BuildCircleMesh*> BoardSectors(FullBoard& board) {
  std::vector<BuildCircleMesh*> sectors;
  for (const auto& object : board.engine->scene.Objects()) {
    auto* mesh = object->GetComponent<BuildCircleMesh>();
    if (mesh != nullptr && (mesh->elements == scene::RING_STATIONS || mesh->elements == 60 || mesh->elements == 1440)) sectors.push_back(mesh);
  }
  return sectors;
}

void SetStations(FullBoard& board, const std::vector<BuildCircleMesh*>& sectors, int stations) {
  for (BuildCircleMesh* mesh : sectors) {
    mesh->elements = stations;
    mesh->RecalculateMesh(mesh->uv1, mesh->uv2, true);
  }
  board.Step({}, true);  // the outlines of the new geometry are derived once, here
}

// A still frame: the board turns and nothing is rebuilt.
void BM_FrameAtStations(benchmark::State& state) {
  FullBoard& board = Board();
  const auto sectors = BoardSectors(board);
  SetStations(board, sectors, static_cast<int>(state.range(0)));
  const AllocationCounts before;
  for (auto _ : state) board.Step({}, true);
  ReportAllocations(state, before);
  state.counters["world_triangles"] = board.renderer.LastTriangleCount();
  SetStations(board, sectors, scene::RING_STATIONS);
}
BENCHMARK(BM_FrameAtStations)->Arg(60)->Arg(scene::RING_STATIONS)->Arg(1440)->Unit(benchmark::kMillisecond);

// The same still frame without the board's triangles filled: the projection, the outlines'
// feathering and the shared-edge pass, what a window's frame costs the CPU.
void BM_FrameBeforeFillAtStations(benchmark::State& state) {
  FullBoard& board = Board();
  const auto sectors = BoardSectors(board);
  SetStations(board, sectors, static_cast<int>(state.range(0)));
  board.recorder->discardUntextured = true;
  const AllocationCounts before;
  for (auto _ : state) board.Step({}, true);
  ReportAllocations(state, before);
  board.recorder->discardUntextured = false;
  SetStations(board, sectors, scene::RING_STATIONS);
}
BENCHMARK(BM_FrameBeforeFillAtStations)->Arg(60)->Arg(scene::RING_STATIONS)->Arg(1440)->Unit(benchmark::kMillisecond);

// A frame of the board stepping inwards: every ring's inner radius moves, so every ring is
// rebuilt (and its outline derived again) in each frame, as while the board animates after a drop.
void BM_StepInFrameAtStations(benchmark::State& state) {
  FullBoard& board = Board();
  const auto sectors = BoardSectors(board);
  SetStations(board, sectors, static_cast<int>(state.range(0)));
  std::vector<BuildCircleMesh*> rings;
  for (RotatingCircle* ring : board.scene->Controller().Circles()) {
    if (ring != nullptr && ring->Owner().ActiveSelf()) rings.push_back(&ring->CircleMesh());
  }
  std::vector<float> radii;
  for (BuildCircleMesh* mesh : rings) radii.push_back(mesh->innerRadius);
  float nudge = 0.0f;
  const AllocationCounts before;
  for (auto _ : state) {
    nudge = nudge == 0.0f ? 0.01f : 0.0f;
    for (std::size_t i = 0; i < rings.size(); ++i) rings[i]->innerRadius = radii[i] - nudge;
    board.Step({}, true);
  }
  ReportAllocations(state, before);
  for (std::size_t i = 0; i < rings.size(); ++i) rings[i]->innerRadius = radii[i];
  state.counters["rings_rebuilt"] = static_cast<double>(rings.size());
  SetStations(board, sectors, scene::RING_STATIONS);
}
BENCHMARK(BM_StepInFrameAtStations)->Arg(60)->Arg(scene::RING_STATIONS)->Arg(1440)->Unit(benchmark::kMillisecond);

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

// A minute of real play: a game of its own at 540 x 960, played by a careless autoplayer that
// mostly drops clean, cuts one drop in seven (a flight, and the growth three clean drops later),
// and misses on purpose once a round has 25 drops (the continue declined, the game-over screen,
// a restart). The first round is warm-up; then 3,600 frames are stepped, each drawn (arg 1) or
// only updated (arg 0), and every call into the C allocator inside a frame step is counted (the
// player's own decisions between frames are not).
class CarelessPlay {
 public:
  explicit CarelessPlay(bool draw) : drawn(draw) {
    folder = std::filesystem::temp_directory_path() / "ovalith-bench-play";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    offscreen = OffscreenTarget::Create(PLAY_WIDTH, PLAY_HEIGHT, FindAssetsDir() / "Fonts", &error);
    engine = std::make_unique<Engine>();
    EngineSetup setup;
    setup.dataDir = folder;
    setup.cacheDir = folder;
    setup.seed = 7;
    setup.assetsDir = FindAssetsDir();
    setup.presets = [](Prefs& prefs) { prefs.SetInt("first_play", 1); };
    setup.width = PLAY_WIDTH;
    setup.height = PLAY_HEIGHT;
    OpenEngine(*engine, std::move(setup));
    scene = std::make_unique<GameScene>(*engine);
    drawing.draw = [this] { renderer.Draw(*engine, &scene->MainCamera(), offscreen->Renderer()); };
    drawing.everyFrame = true;
  }
  ~CarelessPlay() {
    scene.reset();
    engine.reset();
    std::filesystem::remove_all(folder);
  }

  // Steps one frame; returns the calls into the C allocator made inside it.
  long Step() {
    FrameInput input;
    pointer.Release(input);
    const GameController& c = scene->Controller();
    if (c.RoundInProgress() && !c.IsGameOver() && !c.IsAnimationRunning() && !c.IsContinue()) {
      if (const std::optional<DropResult> drop = Autoplayer::DropNow(*scene)) {
        const bool missNow = dropsThisRound >= 25;
        const bool cutNow = !missNow && dropsThisRound % 7 == 3;
        const bool take = missNow ? drop->miss : cutNow ? !drop->miss && !drop->clean && drop->arcLeft > 60.0f
                                                        : !drop->miss && drop->clean;
        if (take) {
          Tap(input);
          ++dropsThisRound;
          ++drops;
          cuts += cutNow;
        }
      }
    } else if (auto action = player.Decide(*scene, engine->time.time)) {
      if (action->kind == AutoplayAction::Kind::Press) {
        pointer.Press(input, engine->ui->ScreenRect(*scene->Control(action->control)).Center());
        if (action->control == "restartButton") {
          ++restarts;
          dropsThisRound = 0;
        }
      } else {
        Tap(input);
      }
    }
    if (c.IsContinue() && scene->Ui().ShowsContinue() && !declined) {
      declined = true;
      pointer.Press(input, engine->ui->ScreenRect(*scene->Control("continueNoButton")).Center());
    }
    if (!c.IsContinue()) declined = false;
    const long before = mallocCalls.load();
    tracing = traceFrames;
    StepFrame(*engine, input, DT, drawn ? drawing : FrameDrawing{});
    if (drawn) offscreen->Renderer().EndFrame();
    tracing = false;
    return mallocCalls.load() - before;
  }

  static inline bool traceFrames = false;
  static constexpr int PLAY_WIDTH = 540;
  static constexpr int PLAY_HEIGHT = 960;
  bool drawn;
  int drops = 0;
  int cuts = 0;
  int restarts = 0;
  int dropsThisRound = 0;

 private:
  void Tap(FrameInput& input) { pointer.Press(input, {PLAY_WIDTH * 0.5f, PLAY_HEIGHT * 0.5f}); }

  std::filesystem::path folder;
  std::unique_ptr<OffscreenTarget> offscreen;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<GameScene> scene;
  SceneRenderer renderer;
  FrameDrawing drawing;
  Autoplayer player;
  PressThenRelease pointer;
  bool declined = false;
};

void BM_MinuteOfRealPlay(benchmark::State& state) {
  for (auto _ : state) {
    CarelessPlay play(state.range(0) != 0);
    // Warm-up: the first round, its miss and restart, and a second to settle.
    int frame = 0;
    for (; frame < 20000 && play.restarts == 0; ++frame) play.Step();
    for (int i = 0; i < 60; ++i) play.Step();
    const int dropsBefore = play.drops;
    const int cutsBefore = play.cuts;
    const int restartsBefore = play.restarts;
    long calls = 0;
    long framesThatAllocate = 0;
    long worstFrame = 0;
    constexpr int FRAMES = 3600;
    const bool trace = std::getenv("OVALITH_BENCH_ALLOC_TRACE") != nullptr;
    if (trace) {
      void* warm[1];
      backtrace(warm, 1);  // loads what backtrace needs before the counted frames
    }
    CarelessPlay::traceFrames = trace;
    for (int i = 0; i < FRAMES; ++i) {
      const long n = play.Step();
      calls += n;
      framesThatAllocate += n > 0;
      worstFrame = std::max(worstFrame, n);
      if (n > 0 && std::getenv("OVALITH_BENCH_ALLOC_FRAMES") != nullptr) std::fprintf(stderr, "frame %d: %ld\n", i, n);
    }
    CarelessPlay::traceFrames = false;
    state.counters["mallocs_per_frame"] = static_cast<double>(calls) / FRAMES;
    state.counters["mallocs_in_minute"] = static_cast<double>(calls);
    state.counters["frames_that_allocate"] = static_cast<double>(framesThatAllocate);
    state.counters["worst_frame_mallocs"] = static_cast<double>(worstFrame);
    state.counters["drops"] = play.drops - dropsBefore;
    state.counters["cuts"] = play.cuts - cutsBefore;
    state.counters["restarts"] = play.restarts - restartsBefore;
    state.counters["warmup_frames"] = frame;
  }
}
BENCHMARK(BM_MinuteOfRealPlay)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovl

BENCHMARK_MAIN();
