// How long a frame of the board takes, and how much it allocates, on a full board of ten rings
// with pieces on them: updates alone, a whole offscreen frame at 1080 x 1920, one ring-sector
// rebuild, a frame of play with the HUD showing, still and stepping-in frames with the sectors on
// 60 stations a turn against the scene's own count; and, on one frozen board at 540 x 960,
// 1080 x 1920 and 2160 x 3840, the game's whole frame (board, UI and text) beside its baselines:
// SDL filling the same triangles unblended (as the game sends opaque triangles) and a plain
// scanline span fill of them (the floor: no anti-aliasing, nothing else). The rasterisers that
// could fill the shapes are compared on the test board of ten rings and on the game's frame. It
// measures and reports; it asserts nothing. scripts/perf.sh runs it and prints the ratios.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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
#include "engine/sdl/PolygonFill.h"
#include "engine/sdl/SdlRenderBackend.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "game/RotatingCircle.h"
#include "geometry/BuildCircleMesh.h"
#include "replay/ReplayRecorder.h"
#include "ui/GameUI.h"

#include "bench/CairoPolygonFill.h"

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
  // While recording the scene sends its meshes as plain triangles: the same triangles the
  // shapes are made of, no outline fill and no fringe.
  bool FillsPolygons() const override { return !recording && inner.FillsPolygons(); }
  void FillPolygon(std::span<const glm::vec2> p, std::span<const int> e, const Color& c) override {
    inner.FillPolygon(p, e, c);
  }
  bool AntialiasesTriangles() const override { return recording || inner.AntialiasesTriangles(); }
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

void CapturePoses(FullBoard& board);

FullBoard& Board() {
  static FullBoard board;
  static const bool frozen = (CapturePoses(board), true);  // the board every comparison draws
  (void)frozen;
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

// ---- One frozen board, its frame and its baselines ----

// Every object's placement on the full board as first reached. A benchmark that compares frames
// puts it back before it measures, so every figure of a run is taken on the same board, whatever
// the benchmarks before it stepped (the board keeps turning while they run).
struct Pose {
  GameObject* object;
  glm::vec3 position;
  glm::quat rotation;
  glm::vec3 scale;
};
std::vector<Pose>& Poses() {
  static std::vector<Pose> poses;
  return poses;
}
void CapturePoses(FullBoard& board) {
  for (const auto& object : board.engine->scene.Objects())
    Poses().push_back({object.get(), object->LocalPosition(), object->LocalRotation(), object->LocalScale()});
}
FullBoard& FrozenBoard() {
  FullBoard& board = Board();
  for (const Pose& p : Poses()) {
    p.object->SetLocalPosition(p.position);
    p.object->SetLocalRotation(p.rotation);
    p.object->SetLocalScale(p.scale);
  }
  return board;
}

// An offscreen target of each size, kept for the whole run (never destroyed: the board's texts
// hand their textures back to the target they were drawn on when the board goes at exit).
OffscreenTarget& TargetAt(int width, int height) {
  static auto* targets = new std::map<std::pair<int, int>, std::unique_ptr<OffscreenTarget>>;
  auto& t = (*targets)[{width, height}];
  if (!t) {
    std::string error;
    t = OffscreenTarget::Create(width, height, FindAssetsDir() / "Fonts", &error);
  }
  return *t;
}
SdlRenderBackend& BackendAt(int width, int height) {
  return static_cast<SdlRenderBackend&>(TargetAt(width, height).Renderer());
}

// The game's whole frame of the frozen board at a size: world, UI and text, presented.
void DrawGameFrame(FullBoard& board, RenderBackend& backend) {
  board.renderer.Draw(*board.engine, &board.scene->MainCamera(), backend);
  backend.EndFrame();
}

// The triangles of the frozen board's frame at a size, as SDL takes them: the meshes' own
// triangles, the world's and the UI's (no text), in drawing order, one batch a draw.
struct Triangles {
  std::vector<std::vector<SDL_Vertex>> batches;
  std::vector<bool> opaque;
  int count = 0;
  int translucent = 0;
};
const Triangles& FrozenTriangles(int width, int height) {
  static std::map<std::pair<int, int>, Triangles> cache;
  auto [found, fresh] = cache.try_emplace({width, height});
  if (!fresh) return found->second;
  FullBoard& board = FrozenBoard();
  // Kept for the whole run: the texts drawn through it hand their textures back to it later.
  static auto* recorders = new std::vector<std::unique_ptr<RecordingBackend>>;
  RecordingBackend& recorder = *recorders->emplace_back(std::make_unique<RecordingBackend>(BackendAt(width, height)));
  recorder.recording = true;
  DrawGameFrame(board, recorder);
  recorder.recording = false;
  Triangles& t = found->second;
  auto byte = [](float c) { return static_cast<Uint8>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (const auto& b : recorder.batches) {
    std::vector<SDL_Vertex> v;
    bool opaque = true;
    for (std::size_t k = 0; k + 2 < b.indices.size(); k += 3) {
      for (int c = 0; c < 3; ++c) {
        const DrawVertex& d = b.vertices[static_cast<std::size_t>(b.indices[k + static_cast<std::size_t>(c)])];
        v.push_back({{d.x, d.y}, {byte(d.color.r), byte(d.color.g), byte(d.color.b), byte(d.color.a)}, {0.5f, 0.5f}});
        opaque = opaque && byte(d.color.a) == 255;
      }
    }
    if (v.empty()) continue;
    t.count += static_cast<int>(v.size() / 3);
    if (!opaque) t.translucent += static_cast<int>(v.size() / 3);
    t.batches.push_back(std::move(v));
    t.opaque.push_back(opaque);
  }
  return t;
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({540, 960})->Args({1080, 1920})->Args({2160, 3840})->Unit(benchmark::kMillisecond);
}

// The game's frame of the frozen board, anti-aliased (every mesh filled from its outline).
void BM_GameFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  FullBoard& board = FrozenBoard();
  RenderBackend& backend = BackendAt(w, h);
  DrawGameFrame(board, backend);  // the texts' textures for this target are made here
  const AllocationCounts before;
  for (auto _ : state) DrawGameFrame(board, backend);
  ReportAllocations(state, before);
  state.counters["world_triangles"] = board.renderer.LastTriangleCount();
}
BENCHMARK(BM_GameFrame)->Apply(Sizes);

// The baseline: the same frame's triangles filled by SDL's software renderer, opaque ones
// unblended as the game sends them (translucent ones, if any, blended through a white texture,
// the cheapest way SDL has), with nothing else around them: no anti-aliasing, no text.
void BM_SdlUnblended(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const Triangles& t = FrozenTriangles(w, h);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 4, 4);
  const std::vector<Uint32> texels(16, 0xffffffffu);
  SDL_UpdateTexture(white, nullptr, texels.data(), 16);
  SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
  const AllocationCounts before;
  for (auto _ : state) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, 15, 18, 38, 255);
    SDL_RenderClear(renderer);
    for (std::size_t k = 0; k < t.batches.size(); ++k) {
      const auto& b = t.batches[k];
      SDL_SetRenderDrawBlendMode(renderer, t.opaque[k] ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderGeometry(renderer, t.opaque[k] ? nullptr : white, b.data(), static_cast<int>(b.size()), nullptr, 0);
    }
    SDL_RenderFlush(renderer);
  }
  ReportAllocations(state, before);
  state.counters["triangles"] = t.count;
  state.counters["translucent"] = t.translucent;
  SDL_DestroyTexture(white);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_SdlUnblended)->Apply(Sizes);

// The floor: the same triangles filled by the plain scanline span fill of the shared floors
// (floor_span.cpp: a pixel whose centre is inside takes the colour, 32-bit stores a span; no
// anti-aliasing, no blending, nothing else), built here at -O3 like the rest.
void SpanFill(std::uint32_t* px, int pitch, int width, int height, SDL_Vertex a, SDL_Vertex b, SDL_Vertex c,
              std::uint32_t colour) {
  if (a.position.y > b.position.y) std::swap(a, b);
  if (b.position.y > c.position.y) std::swap(b, c);
  if (a.position.y > b.position.y) std::swap(a, b);
  const int top = std::max(0, static_cast<int>(std::ceil(a.position.y - 0.5f)));
  const int bottom = std::min(height, static_cast<int>(std::ceil(c.position.y - 0.5f)));
  for (int y = top; y < bottom; ++y) {
    const float fy = static_cast<float>(y) + 0.5f;
    float xl = a.position.x + (c.position.x - a.position.x) * (fy - a.position.y) / (c.position.y - a.position.y);
    float xr = fy < b.position.y
                   ? a.position.x + (b.position.x - a.position.x) * (fy - a.position.y) / (b.position.y - a.position.y)
                   : b.position.x + (c.position.x - b.position.x) * (fy - b.position.y) / (c.position.y - b.position.y + 1e-20f);
    if (xl > xr) std::swap(xl, xr);
    const int x0 = std::max(0, static_cast<int>(std::ceil(xl - 0.5f)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(xr - 0.5f)));
    std::uint32_t* row = px + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch);
    for (int x = x0; x < x1; ++x) row[x] = colour;
  }
}

void BM_SpanFloor(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0));
  const int h = static_cast<int>(state.range(1));
  const Triangles& t = FrozenTriangles(w, h);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<std::uint32_t*>(surface->pixels);
  const int pitch = surface->pitch / 4;
  const std::uint32_t background = SDL_MapRGB(surface->format, 15, 18, 38);
  for (auto _ : state) {
    for (int y = 0; y < h; ++y) std::fill(px + static_cast<std::size_t>(y) * pitch, px + static_cast<std::size_t>(y) * pitch + w, background);
    for (const auto& b : t.batches) {
      for (std::size_t k = 0; k + 2 < b.size(); k += 3) {
        const SDL_Color& c = b[k].color;
        SpanFill(px, pitch, w, h, b[k], b[k + 1], b[k + 2], SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
      }
    }
    benchmark::DoNotOptimize(px[0]);
  }
  state.counters["triangles"] = t.count;
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_SpanFloor)->Apply(Sizes);

// The rasterisers that could fill the shapes, on the game's frame at 1080 x 1920 (board, UI
// and text): 0 AGG (the game's), 1 Cairo with its default anti-aliasing, 2 Cairo "fast".
std::unique_ptr<PolygonFill> MakeFill(int which) {
  if (which == 1) return MakeCairoPolygonFill(false);
  if (which == 2) return MakeCairoPolygonFill(true);
  return MakeAggPolygonFill();
}
const char* FillName(int which) { return which == 1 ? "cairo" : which == 2 ? "cairo_fast" : "agg"; }

void BM_GameFrameWithRasteriser(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  FullBoard& board = FrozenBoard();
  SdlRenderBackend& backend = BackendAt(WIDTH, HEIGHT);
  backend.SetPolygonFill(MakeFill(which));
  DrawGameFrame(board, backend);
  for (auto _ : state) DrawGameFrame(board, backend);
  backend.SetPolygonFill(MakeAggPolygonFill());
  state.SetLabel(FillName(which));
}
BENCHMARK(BM_GameFrameWithRasteriser)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The test board of the shared floors (floor.cpp: ten nested rings of 280 and 60 degrees and an
// 80 degree arc, on 6 degree stations, 1080 x 1920), each sector one outline polygon, filled by
// each rasteriser; and, as its baseline, SDL filling the sectors' triangles unblended.
struct TestBoard {
  std::vector<std::vector<glm::vec2>> outlines;
  std::vector<Color> colours;
  std::vector<SDL_Vertex> triangles;
};
void TestSector(TestBoard& board, float ri, float ro, float endDeg, float rotDeg, Color colour) {
  const float cx = WIDTH / 2.0f;
  const float cy = HEIGHT / 2.0f;
  std::vector<glm::vec2> inner;
  std::vector<glm::vec2> outer;
  for (float a = 0; a <= endDeg + 1e-3f; a += 6.0f) {
    const float r = (a - rotDeg) * 3.14159265f / 180.0f;
    inner.push_back({cx + ri * std::sin(r), cy - ri * std::cos(r)});
    outer.push_back({cx + ro * std::sin(r), cy - ro * std::cos(r)});
  }
  const SDL_Color c{static_cast<Uint8>(colour.r * 255), static_cast<Uint8>(colour.g * 255),
                    static_cast<Uint8>(colour.b * 255), 255};
  for (std::size_t i = 0; i + 1 < inner.size(); ++i) {
    const SDL_Vertex q[4] = {{{inner[i].x, inner[i].y}, c, {0, 0}}, {{outer[i].x, outer[i].y}, c, {0, 0}},
                             {{outer[i + 1].x, outer[i + 1].y}, c, {0, 0}}, {{inner[i + 1].x, inner[i + 1].y}, c, {0, 0}}};
    board.triangles.insert(board.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
  }
  std::vector<glm::vec2> outline = outer;
  outline.insert(outline.end(), inner.rbegin(), inner.rend());
  board.outlines.push_back(std::move(outline));
  board.colours.push_back(colour);
}
const TestBoard& TheTestBoard() {
  static const TestBoard board = [] {
    TestBoard b;
    const float unit = WIDTH / 60.0f;
    const float R = 24 * unit;
    const float w = 2.5f * unit;
    float s1 = 1;
    for (int k = 0; k < 10; ++k) {
      TestSector(b, R * s1, (R + w) * s1, 280, k * 37.0f, {200 / 255.0f, 80 / 255.0f, 60 / 255.0f, 1});
      TestSector(b, R * s1, (R + w) * s1, 60, k * 37.0f + 70, {150 / 255.0f, 60 / 255.0f, 50 / 255.0f, 1});
      s1 *= R / (R + w);
    }
    TestSector(b, R, R + w, 80, 0, Color::White());
    return b;
  }();
  return board;
}

void BM_TestBoardRasteriser(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const TestBoard& board = TheTestBoard();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
  const PixelTarget target{static_cast<std::uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch};
  const auto fill = MakeFill(which);
  const std::uint32_t background = SDL_MapRGB(surface->format, 20, 24, 48);
  for (auto _ : state) {
    SDL_FillRect(surface, nullptr, background);
    for (std::size_t k = 0; k < board.outlines.size(); ++k) {
      const int end = static_cast<int>(board.outlines[k].size());
      fill->Fill(target, board.outlines[k], std::span<const int>(&end, 1), board.colours[k]);
    }
  }
  state.SetLabel(FillName(which));
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_TestBoardRasteriser)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TestBoardSdlUnblended(benchmark::State& state) {
  const TestBoard& board = TheTestBoard();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, WIDTH, HEIGHT, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 20, 24, 48, 255);
    SDL_RenderClear(renderer);
    SDL_RenderGeometry(renderer, nullptr, board.triangles.data(), static_cast<int>(board.triangles.size()), nullptr, 0);
    SDL_RenderFlush(renderer);
  }
  state.counters["triangles"] = static_cast<double>(board.triangles.size() / 3);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_TestBoardSdlUnblended)->Unit(benchmark::kMillisecond);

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
    // As the game runs: every round recorded, last.replay and best.replay written as it ends.
    recorder = std::make_unique<replay::ReplayRecorder>(scene->Controller(), folder);
    drawing.draw = [this] { renderer.Draw(*engine, &scene->MainCamera(), offscreen->Renderer()); };
    drawing.everyFrame = true;
  }
  ~CarelessPlay() {
    recorder.reset();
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
  std::unique_ptr<replay::ReplayRecorder> recorder;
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
