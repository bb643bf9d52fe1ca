// Sharing a screenshot, the social page's link, the system bridges that carry both, and the
// deployment settings that name the accounts.

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/SceneRenderer.h"
#include "engine/sdl/OffscreenTarget.h"
#include "platform/Deployment.h"
#include "platform/DesktopSystemBridge.h"
#include "platform/HeadlessSystemBridge.h"
#include "platform/Platform.h"
#include "services/ShareHandler.h"
#include "tests/support/BridgeAnswers.h"
#include "tests/support/GameFixture.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

struct Pixel {
  int r = 0, g = 0, b = 0;
};

// Width, height and the centre pixel of a JPEG file, decoded by SDL_image.
struct Decoded {
  int width = 0;
  int height = 0;
  Pixel centre;
};
std::optional<Decoded> DecodeJpeg(const fs::path& file) {
  SDL_Surface* loaded = IMG_Load(file.c_str());
  if (loaded == nullptr) return std::nullopt;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr) return std::nullopt;
  Decoded d{rgb->w, rgb->h, {}};
  const auto* row = static_cast<const std::uint8_t*>(rgb->pixels) + (rgb->h / 2) * rgb->pitch;
  const std::uint8_t* p = row + (rgb->w / 2) * 3;
  d.centre = {p[0], p[1], p[2]};
  SDL_FreeSurface(rgb);
  return d;
}

// The quantisation table a JPEG file carries first (the luminance one), in the file's own
// (zig-zag) order; empty when the file has none.
std::vector<int> FirstQuantisationTable(const fs::path& file) {
  const std::string bytes = ReadText(file);
  for (std::size_t i = 2; i + 4 < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) != 0xFF) return {};
    const auto marker = static_cast<unsigned char>(bytes[i + 1]);
    const std::size_t length =
        static_cast<std::size_t>(static_cast<unsigned char>(bytes[i + 2])) << 8 | static_cast<unsigned char>(bytes[i + 3]);
    if (marker == 0xDB && i + 5 + 64 <= bytes.size()) {
      const auto precisionAndId = static_cast<unsigned char>(bytes[i + 4]);
      if (precisionAndId != 0x00) return {};  // 8-bit values, table 0
      std::vector<int> table;
      for (std::size_t k = 0; k < 64; ++k) table.push_back(static_cast<unsigned char>(bytes[i + 5 + k]));
      return table;
    }
    if (marker == 0xDA) return {};  // the picture starts: no table before it
    i += 2 + length;
  }
  return {};
}

// The game drawn into an offscreen target every frame, as the headless runner draws it.
class ShareTest : public GameFixture {
 protected:
  void SetUp() override {
    std::string error;
    target = OffscreenTarget::Create(screenWidth, screenHeight, fs::path(OVALITH_TEST_ASSETS_DIR) / "Fonts", &error);
    ASSERT_NE(target, nullptr) << error;
    IMG_Init(IMG_INIT_JPG);
  }
  void TearDown() override {
    // Texts hand their textures back to the target: the game goes first.
    scene.reset();
    engine.reset();
    IMG_Quit();
  }
  void LaunchDrawn() {
    Launch();
    engine->screenTarget = &target->Renderer();
    drawStep = [this] { renderer.Draw(*engine, &scene->MainCamera(), target->Renderer()); };
  }
  // From the menu to the game-over screen: a miss, and the continue declined.
  void ToGameOver() {
    StartRound();
    AlignArc(Arc().CircleMesh().endAngle + 20.0f);
    Tap();
    Back();
    ASSERT_TRUE(Ui().ShowsGameOver());
    Frames(40);
  }
  fs::path Shot() const { return engine->app.temporaryCachePath / "screenshot.jpg"; }
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(engine->app.temporaryCachePath)) out.push_back(e.path().filename());
    return out;
  }

  std::unique_ptr<OffscreenTarget> target;
  SceneRenderer renderer;
};

TEST_F(ShareTest, TheShareButtonWritesTheScreenAsAJpegAndSendsIt) {
  LaunchDrawn();
  ToGameOver();
  int started = 0;
  int ended = 0;
  auto& share = *Ui().shareImageUtils;
  share.screenShotStartEvent.Add([&] { ++started; });
  share.screenShotEndEvent.Add([&] {
    EXPECT_EQ(started, 1);  // the frame was read between the two
    ++ended;
  });
  Press("shareButton");
  // Pressed and captured in that frame; the file comes at the end of the next one.
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(fs::exists(Shot()));
  EXPECT_TRUE(Platform::System().SentRequests().empty());
  Frame();
  ASSERT_TRUE(fs::exists(Shot()));

  const auto decoded = DecodeJpeg(Shot());
  ASSERT_TRUE(decoded.has_value()) << IMG_GetError();
  EXPECT_EQ(decoded->width, screenWidth);
  EXPECT_EQ(decoded->height, screenHeight);
  const auto& sent = Platform::System().SentRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].file, Shot().string());
  EXPECT_EQ(sent[0].type, "image/*");
  EXPECT_EQ(sent[0].authority, Deployment::Get().packageId + ".provider");
  EXPECT_FLOAT_EQ(share.Score(), static_cast<float>(Data().CurrentScore()));
}

TEST_F(ShareTest, ThePictureIsEncodedAtQualitySeventyFive) {
  LaunchDrawn();
  ToGameOver();
  Press("shareButton");
  Frame();
  // The standard luminance table scaled for quality 75 (a factor of 0.5, rounded):
  // 16 11 12 14 12 10 16 14 ... becomes 8 6 6 7 6 5 8 7 ...; quality 90 would give 3 2 2 3 ...
  const std::vector<int> table = FirstQuantisationTable(Shot());
  ASSERT_EQ(table.size(), 64u);
  EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 8), (std::vector<int>{8, 6, 6, 7, 6, 5, 8, 7}));
  EXPECT_EQ(table[63], 50);  // the last, 99, halved and rounded up
}

TEST_F(ShareTest, AStartListenersChangeIsInThePictureAndTheEndListenersRestoreComesAfterIt) {
  LaunchDrawn();
  ToGameOver();
  Camera& camera = scene->MainCamera();
  camera.backgroundColor = Color(0.0f, 0.0f, 1.0f);
  auto& share = *Ui().shareImageUtils;
  share.screenShotStartEvent.Add([&] { camera.backgroundColor = Color(1.0f, 0.0f, 0.0f); });
  share.screenShotEndEvent.Add([&] { camera.backgroundColor = Color(0.0f, 0.0f, 1.0f); });
  Press("shareButton");
  Frame();
  const auto shot = DecodeJpeg(Shot());
  ASSERT_TRUE(shot.has_value()) << IMG_GetError();
  EXPECT_GT(shot->centre.r, 200);  // red: what the start listener set
  EXPECT_LT(shot->centre.b, 60);
  // The frame after the capture is drawn blue again: the restore came after the pixels were read.
  Image screen;
  ASSERT_TRUE(target->Renderer().ReadPixels(screen));
  const std::size_t centre = (static_cast<std::size_t>(screen.height / 2) * screen.width + screen.width / 2) * 4;
  EXPECT_LT(screen.rgba[centre], 60);
  EXPECT_GT(screen.rgba[centre + 2], 200);
}

TEST_F(ShareTest, ASecondShareLeavesOneFileHoldingTheSecondCapture) {
  LaunchDrawn();
  ToGameOver();
  scene->MainCamera().backgroundColor = Color(1.0f, 0.0f, 0.0f);
  Ui().ShareScreenShot();
  Frames(3);
  const auto first = DecodeJpeg(Shot());
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(first->centre.r, 200);

  // The controller recolours the background from its theme each tap only; nothing else does.
  scene->MainCamera().backgroundColor = Color(0.0f, 0.0f, 1.0f);
  Ui().ShareScreenShot();
  Frames(3);
  const auto second = DecodeJpeg(Shot());
  ASSERT_TRUE(second.has_value());
  EXPECT_LT(second->centre.r, 60);
  EXPECT_GT(second->centre.b, 200);
  EXPECT_EQ(CacheFiles(), std::vector<fs::path>{"screenshot.jpg"});
  EXPECT_EQ(Platform::System().SentRequests().size(), 2u);
}

// A system where nothing takes pictures.
class NoImageApps : public HeadlessSystemBridge {
 public:
  NoImageApps() : HeadlessSystemBridge("org.example.test") {}

 protected:
  BridgeResult DoSend(const SendRequest&) override { return Fail("no application takes image/* pictures"); }
};

TEST_F(ShareTest, WithNothingToTakeTheImageTheShareIsALogLineAndNothingOnScreen) {
  engine = std::make_unique<Engine>();
  PlatformServices services;
  services.system = std::make_unique<NoImageApps>();
  Platform::Install(std::move(services));
  std::vector<std::string> lines;
  const Log::Sink previous = Log::SetSink([&](LogLevel level, std::string_view m, const GameObject*) {
    if (level != LogLevel::Info) lines.emplace_back(m);
  });
  // The share handler alone, on an engine whose screen holds one drawn frame.
  GameObject& holder = engine->scene.CreateObject("holder");
  engine->app.temporaryCachePath = dataDir.Path();
  auto& share = holder.AddComponent<ShareHandler>();
  target->Renderer().BeginFrame(Color::Black());
  engine->screenTarget = &target->Renderer();
  engine->BeginFrame({}, 1.0f / 60.0f);
  share.ScreenshotEncodeAndShare(3.0f);
  engine->EndFrame();
  engine->BeginFrame({}, 1.0f / 60.0f);
  engine->EndFrame();
  Log::SetSink(previous);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no application takes"), std::string::npos) << lines[0];
  EXPECT_EQ(Platform::System().SentRequests().size(), 1u);
}

TEST_F(ShareTest, LikeFallsBackToThePagesWebAddressWhenNoAppTakesFb) {
  Launch();
  ASSERT_TRUE(Ui().ShowsMainMenu());
  Press("likeButton");
  const DeploymentSettings& d = Deployment::Get();
  const auto& viewed = Platform::System().ViewedAddresses();
  ASSERT_EQ(viewed.size(), 2u);
  EXPECT_EQ(viewed[0].url, "fb://page/" + d.facebookPageId);
  EXPECT_FALSE(viewed[0].ok);
  EXPECT_EQ(viewed[1].url, d.facebookPageUrl);
  EXPECT_TRUE(viewed[1].ok);
}

TEST_F(ShareTest, LikeIsOnTheMenuOnlyAndShareOnGameOverOnly) {
  Launch();
  EXPECT_TRUE(scene->Control("likeButton")->ActiveInHierarchy());
  EXPECT_FALSE(scene->Control("shareButton")->ActiveInHierarchy());
  EXPECT_TRUE(scene->Control("leaderboardButton")->ActiveInHierarchy());
  ToGameOver();
  EXPECT_FALSE(scene->Control("likeButton")->ActiveInHierarchy());
  EXPECT_TRUE(scene->Control("shareButton")->ActiveInHierarchy());
  EXPECT_TRUE(scene->Control("leaderboardButton")->ActiveInHierarchy());
}

TEST_F(ShareTest, StoreLinksGoThroughTheBridgeAndAreRecordedWithTheirAnswer) {
  Launch();
  Application::OpenURL("market://details?id=" + Deployment::Get().rateStorePackageId);
  const auto& viewed = Platform::System().ViewedAddresses();
  ASSERT_EQ(viewed.size(), 1u);
  EXPECT_EQ(viewed[0].url, "market://details?id=" + Deployment::Get().rateStorePackageId);
  EXPECT_FALSE(viewed[0].ok);  // a desktop with only a browser has no store app
}

// --- The headless and desktop bridges ---

struct AddressCase {
  const char* name;
  const char* address;
  bool ok;
};
void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
class HeadlessAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(HeadlessAddressTest, AnswersAsADesktopWithOnlyABrowser) {
  Engine engine;
  HeadlessSystemBridge bridge("org.example.test");
  EXPECT_EQ(ViewNow(bridge, GetParam().address).Ok(), GetParam().ok);
  ASSERT_EQ(bridge.ViewedAddresses().size(), 1u);
  EXPECT_EQ(bridge.ViewedAddresses()[0].url, GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Addresses, HeadlessAddressTest,
                         ::testing::Values(AddressCase{"Https", "https://example.org/page", true},
                                           AddressCase{"HttpAnyCase", "HTTP://example.org", true},
                                           AddressCase{"Facebook", "fb://page/1", false},
                                           AddressCase{"Store", "market://details?id=a.b", false},
                                           AddressCase{"NoScheme", "example.org", false},
                                           AddressCase{"BadScheme", "1http://x", false}),
                         [](const ::testing::TestParamInfo<AddressCase>& p) { return std::string(p.param.name); });

// Stand-ins for xdg-mime and xdg-open: the first knows a handler for https and for JPEG
// pictures only, the second writes its arguments down, one a line. A test may swap either.
class DesktopBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Script("xdg-mime",
           "#!/bin/sh\n"
           "case \"$3\" in x-scheme-handler/https|image/jpeg) echo browser.desktop;; esac\n");
    Script("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                       "mv \"$0.args.tmp\" \"$0.args\"\n");
  }
  void Script(const std::string& name, const std::string& text) {
    WriteText(dir.Path() / name, text);
    ::chmod((dir.Path() / name).c_str(), 0755);
  }
  // What xdg-open was given; it has run once the request is answered.
  std::string OpenedWith() { return ReadText(dir.Path() / "xdg-open.args"); }
  PumpedAnswer View(DesktopSystemBridge& bridge, const std::string& address) {
    return AnswerOverFrames(bridge, [&](SystemBridge::Completion done) { bridge.View(address, std::move(done)); });
  }
  PumpedAnswer Send(DesktopSystemBridge& bridge, const fs::path& picture) {
    return AnswerOverFrames(bridge, [&](SystemBridge::Completion done) {
      bridge.Send({picture.string(), "image/*", "org.example.test.provider"}, std::move(done));
    });
  }
  TempDir dir;
  Engine engine;
};

TEST_F(DesktopBridgeTest, AnAddressGoesToItsHandlerAsOneArgumentNeverThroughAShell) {
  DesktopSystemBridge bridge("org.example.test", dir.Path());
  const std::string tricky = "https://example.org/?q=$(touch pwned);echo `id` 'x'";
  const PumpedAnswer answer = View(bridge, tricky);
  ASSERT_TRUE(answer.result.has_value());
  EXPECT_TRUE(answer.result->Ok()) << answer.result->Error();
  EXPECT_FALSE(answer.answeredInsideTheCall) << "the tools run beside the frames";
  EXPECT_EQ(OpenedWith(), tricky + "\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
  EXPECT_FALSE(fs::exists("pwned"));
  ASSERT_EQ(bridge.ViewedAddresses().size(), 1u);
  EXPECT_TRUE(bridge.ViewedAddresses()[0].ok);
}

TEST_F(DesktopBridgeTest, ASchemeNothingHandlesFailsWithoutOpeningAnything) {
  DesktopSystemBridge bridge("org.example.test", dir.Path());
  const PumpedAnswer answer = View(bridge, "fb://page/1");
  ASSERT_TRUE(answer.result.has_value());
  EXPECT_FALSE(answer.result->Ok());
  EXPECT_EQ(answer.result->Error(), "no application handles fb: addresses");
  EXPECT_FALSE(fs::exists(dir.Path() / "xdg-open.args"));
}

TEST_F(DesktopBridgeTest, APictureGoesToTheDefaultImageApplication) {
  DesktopSystemBridge bridge("org.example.test", dir.Path());
  const fs::path picture = dir.Path() / "screenshot.jpg";
  WriteText(picture, "not really a jpeg");
  const PumpedAnswer answer = Send(bridge, picture);
  ASSERT_TRUE(answer.result.has_value());
  EXPECT_TRUE(answer.result->Ok()) << answer.result->Error();
  EXPECT_EQ(OpenedWith(), picture.string() + "\n");
}

TEST_F(DesktopBridgeTest, WithoutTheToolsEveryRequestFailsWithAReason) {
  DesktopSystemBridge bridge("org.example.test", dir.Path() / "nowhere");
  const PumpedAnswer answer = View(bridge, "https://example.org");
  ASSERT_TRUE(answer.result.has_value());
  EXPECT_FALSE(answer.result->Ok());
  EXPECT_NE(answer.result->Error().find("xdg-mime"), std::string::npos) << answer.result->Error();
}

// A helper that does not finish answering: frames go on, and at the time limit the request fails
// without anything being opened. Counting frames shows none of them waited for the helper.
TEST_F(DesktopBridgeTest, AHelperThatKeepsItsOutputOpenFailsAtTheTimeLimitWhileFramesGoOn) {
  struct Case {
    const char* name;
    const char* script;
  } cases[] = {
      // Answers, then keeps its output open for longer than the limit.
      {"holds", "#!/bin/sh\necho browser.desktop\nexec sleep 8\n"},
      // Exits at once, but leaves a child that never closes the output it inherited.
      {"never closes", "#!/bin/sh\necho browser.desktop\nsleep 100000 &\nexit 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script("xdg-mime", c.script);
    DesktopSystemBridge bridge("org.example.test", dir.Path());
    EXPECT_EQ(DesktopSystemBridge::HELPER_TIME_LIMIT, std::chrono::milliseconds(2000));
    const PumpedAnswer answer = View(bridge, "https://example.org/");
    ASSERT_TRUE(answer.result.has_value()) << "no answer after a minute of frames";
    EXPECT_FALSE(answer.answeredInsideTheCall);
    EXPECT_GT(answer.frames, 10) << "frames kept coming while the helper was asked";
    EXPECT_FALSE(answer.result->Ok());
    EXPECT_EQ(answer.result->Error(), "xdg-mime gave no answer for x-scheme-handler/https within 2.0 s");
    EXPECT_FALSE(fs::exists(dir.Path() / "xdg-open.args"));
    EXPECT_EQ(bridge.Waiting(), 0u);
  }
}

TEST_F(DesktopBridgeTest, AnOpenerThatRefusesIsAFailedRequest) {
  Script("xdg-open", "#!/bin/sh\nexit 4\n");
  // The tools as the game finds them: on the PATH.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.Path().string() + ":" + path).c_str(), 1);
  struct RestorePath {
    std::string path;
    ~RestorePath() { ::setenv("PATH", path.c_str(), 1); }
  } restore{path};
  DesktopSystemBridge bridge("org.example.test");
  const fs::path picture = dir.Path() / "screenshot.jpg";
  WriteText(picture, "not really a jpeg");
  const PumpedAnswer sent = Send(bridge, picture);
  ASSERT_TRUE(sent.result.has_value());
  EXPECT_FALSE(sent.result->Ok());
  EXPECT_EQ(sent.result->Error(), "xdg-open did not open " + picture.string() + " (status 4)");
  const PumpedAnswer viewed = View(bridge, "https://example.org/");
  ASSERT_TRUE(viewed.result.has_value());
  EXPECT_FALSE(viewed.result->Ok());
  ASSERT_EQ(bridge.ViewedAddresses().size(), 1u);
  EXPECT_FALSE(bridge.ViewedAddresses()[0].ok);
}

// Without a desktop of its own, xdg-open runs the handler itself and lasts as long as it does:
// still running at the limit, it has taken the request, and it is not stopped.
TEST_F(DesktopBridgeTest, AnOpenerStillRunningAtTheLimitHasTakenTheRequest) {
  Script("xdg-open", "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 4\n");
  DesktopSystemBridge bridge("org.example.test", dir.Path());
  const PumpedAnswer answer = View(bridge, "https://example.org/");
  ASSERT_TRUE(answer.result.has_value());
  EXPECT_TRUE(answer.result->Ok()) << answer.result->Error();
  EXPECT_GT(answer.frames, 10) << "frames kept coming while it ran";
  const pid_t opener = std::stoi(ReadText(dir.Path() / "xdg-open.pid"));
  EXPECT_EQ(::kill(opener, 0), 0) << "left running";
  ::kill(opener, SIGKILL);
}

// The social page through the desktop: the app's address gets no answer in time, so the page's
// web address opens instead, in a later frame.
TEST_F(ShareTest, OnTheDesktopLikeFallsBackToTheWebWhenTheAppsHelperGivesNoAnswer) {
  TempDir tools;
  const auto script = [&](const std::string& name, const std::string& text) {
    WriteText(tools.Path() / name, text);
    ::chmod((tools.Path() / name).c_str(), 0755);
  };
  script("xdg-mime", "#!/bin/sh\ncase \"$3\" in x-scheme-handler/https) echo browser.desktop;; "
                     "*) exec sleep 100000;; esac\n");
  script("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
  std::string error;
  ASSERT_TRUE(Passed(Deployment::Load(fs::path(OVALITH_TEST_ASSETS_DIR) / "deployment.json"), error)) << error;
  engine = std::make_unique<Engine>();
  PlatformServices services;
  services.system = std::make_unique<DesktopSystemBridge>("org.example.test", tools.Path());
  Platform::Install(std::move(services));
  GameObject& holder = engine->scene.CreateObject("holder");
  auto& share = holder.AddComponent<ShareHandler>();
  share.LikeApp();
  // Frames until the two answers are in.
  int frames = 0;
  for (; Platform::System().ViewedAddresses().size() < 2 && frames < 12000; ++frames) {
    Platform::System().Pump();
    SDL_Delay(5);
  }
  const auto& viewed = Platform::System().ViewedAddresses();
  ASSERT_EQ(viewed.size(), 2u);
  EXPECT_GT(frames, 10);
  EXPECT_EQ(viewed[0].url, "fb://page/" + Deployment::Get().facebookPageId);
  EXPECT_FALSE(viewed[0].ok);
  EXPECT_EQ(viewed[1].url, Deployment::Get().facebookPageUrl);
  EXPECT_TRUE(viewed[1].ok);
  EXPECT_EQ(ReadText(tools.Path() / "xdg-open.args"), Deployment::Get().facebookPageUrl + "\n");
}

// --- Deployment settings ---

const char* const GOOD = R"({"packageId": "a.b", "leaderboard_top_players": "CgkI", "EXIT_STORE_PACKAGE_ID": "a.c",
  "RATE_STORE_PACKAGE_ID": "a.d", "facebookPageId": "123", "facebookPageUrl": "https://example.org/p"})";

TEST(DeploymentTest, AGoodFileGivesEveryIdentifier) {
  std::string error;
  const auto d = Taken(Deployment::Parse(GOOD), error);
  ASSERT_TRUE(d.has_value()) << error;
  EXPECT_EQ(d->packageId, "a.b");
  EXPECT_EQ(d->leaderboardTopPlayers, "CgkI");
  EXPECT_EQ(d->exitStorePackageId, "a.c");
  EXPECT_EQ(d->rateStorePackageId, "a.d");
  EXPECT_EQ(d->facebookPageId, "123");
  EXPECT_EQ(d->facebookPageUrl, "https://example.org/p");
}

TEST(DeploymentTest, TheShippedFileIsGood) {
  std::string error;
  EXPECT_TRUE(Taken(Deployment::Read(fs::path(OVALITH_TEST_ASSETS_DIR) / "deployment.json"), error).has_value()) << error;
}

struct BadFileCase {
  const char* name;
  std::string text;
  const char* says;
};
void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }
class BadDeploymentTest : public ::testing::TestWithParam<BadFileCase> {};

std::string Without(const std::string& key) {
  nlohmann::json j = nlohmann::json::parse(GOOD);
  j.erase(key);
  return j.dump();
}
std::string With(const std::string& key, const nlohmann::json& value) {
  nlohmann::json j = nlohmann::json::parse(GOOD);
  j[key] = value;
  return j.dump();
}

TEST_P(BadDeploymentTest, IsOneLineNamingTheFileAndTheFault) {
  TempDir dir;
  const fs::path file = dir.Path() / "deployment.json";
  WriteText(file, GetParam().text);
  std::string error;
  EXPECT_FALSE(Taken(Deployment::Read(file), error).has_value());
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadDeploymentTest,
    ::testing::Values(BadFileCase{"NotJson", "{\"packageId\": ", "not JSON"},
                      BadFileCase{"NotAnObject", "[1, 2]", "no JSON object"},
                      BadFileCase{"MissingKey", Without("RATE_STORE_PACKAGE_ID"), "RATE_STORE_PACKAGE_ID"},
                      BadFileCase{"WrongType", With("leaderboard_top_players", 7), "leaderboard_top_players"},
                      BadFileCase{"Empty", With("packageId", ""), "packageId"},
                      BadFileCase{"PageIdNotANumber", With("facebookPageId", "12; rm"), "facebookPageId"},
                      BadFileCase{"PageUrlNotWeb", With("facebookPageUrl", "fb://page/1"), "facebookPageUrl"}),
    [](const ::testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace ovl::test
