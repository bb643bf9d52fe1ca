// The frame loop run inside the test: the mesh preview's run, the first frame's script events,
// a missing deployment file, and the window's opening size. These link the window backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "app/Runner.h"
#include "engine/sdl/SdlWindow.h"
#include "tests/support/TestSupport.h"

namespace ovl::test {
namespace {

namespace fs = std::filesystem;

TEST(PreviewRunner, OpensWithItsOwnDumpAndScreenshot) {
  TempDir dir;
  RunOptions options;
  options.headless = true;
  options.preview = true;
  options.width = 270;
  options.height = 480;
  // Frames count from 0, so 31 of them end on frame 30, and 30 steps of 0.1 s put that frame at
  // 3.0 s. The preview has turned once in every frame, the first included, which is why its angle
  // stands for 31 steps and not 30.
  options.frames = 31;
  options.fixedDt = 0.1;
  options.screenshot = dir.Path() / "preview.png";
  options.dumpState = dir.Path() / "preview.json";
  options.dataDir = dir.Path() / "data";
  options.cacheDir = dir.Path() / "cache";
  ASSERT_EQ(ovl::Run(options), 0);
  EXPECT_GT(fs::file_size(options.screenshot), 1000u);
  const auto dump = nlohmann::json::parse(ReadText(options.dumpState));
  EXPECT_EQ(dump["frame"], 30);
  EXPECT_NEAR(dump["time"].get<double>(), 3.0, 1e-6);
  // 31 frames of 0.1 s at 30 degrees a second.
  EXPECT_NEAR(dump["preview"]["endAngle"]["endAngle"].get<float>(), 93.0f, 1e-3f);
}

TEST(PreviewRunner, HasNoControlsToPress) {
  TempDir dir;
  // The script is well formed and works on the game's menu, as the cases below show; in the
  // preview the same press must end the run with status 2, apart from the 1 given for a missing
  // deployment file.
  WriteText(dir.Path() / "press.txt", "0 press playButton\n");
  RunOptions options;
  options.headless = true;
  options.preview = true;
  options.frames = 2;
  options.inputScript = dir.Path() / "press.txt";
  options.dataDir = dir.Path() / "data";
  options.cacheDir = dir.Path() / "cache";
  EXPECT_EQ(ovl::Run(options), 2);
}

// The runner's script: an event works in the frame it names, frame 0 included.
struct ScriptCase {
  std::string name;
  std::string script;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

class FrameZeroScript : public ::testing::TestWithParam<ScriptCase> {
 protected:
  // GoogleTest builds a new fixture for each parameter, so every case starts with its own data
  // folder. A folder shared between cases would end the first launch that the tutorial check below
  // relies on.
  TempDir dir;
};

TEST_P(FrameZeroScript, LeavesTheMenu) {
  const fs::path script = dir.Path() / "script.txt";
  WriteText(script, GetParam().script);
  RunOptions options;
  options.headless = true;
  options.width = 270;
  options.height = 480;
  options.seed = 5;
  // The latest event comes in frame 4, which leaves 15 more frames for the menu to give way before
  // the dump is taken.
  options.frames = 20;
  options.inputScript = script;
  options.dumpState = dir.Path() / "end.json";
  options.dataDir = dir.Path() / "data";
  options.cacheDir = dir.Path() / "cache";
  ASSERT_EQ(ovl::Run(options), 0);
  const auto dump = nlohmann::json::parse(ReadText(options.dumpState));
  EXPECT_FALSE(dump["screens"]["mainMenu"].get<bool>()) << GetParam().script;
  // A first launch: Play opens the tutorial.
  EXPECT_TRUE(dump["screens"]["tutorial"].get<bool>());
}

// The lambda turns the name into part of the test's name, so names must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Events, FrameZeroScript,
                         ::testing::Values(ScriptCase{"PressInFrameZero", "0 press playButton\n"},
                                           ScriptCase{"TapInFrameZero", "0 tap\n"},
                                           ScriptCase{"PressLater", "4 press playButton\n"}),
                         [](const ::testing::TestParamInfo<ScriptCase>& p) { return p.param.name; });

// The window's opening size.
struct WindowCase {
  std::string name;
  int width;
  int height;
  int usableWidth;
  int usableHeight;
  int expectedWidth;
  int expectedHeight;
};
void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WindowFit : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowFit, KeepsWhatFitsAndShrinksWhatDoesNot) {
  const WindowCase& c = GetParam();
  const SdlWindow::Size size = SdlWindow::FitToUsable(c.width, c.height, c.usableWidth, c.usableHeight);
  EXPECT_EQ(size.width, c.expectedWidth);
  EXPECT_EQ(size.height, c.expectedHeight);
}

// The shrunk sizes fit a scale that brings the side that is too long to 92 % of the usable length,
// fractions dropped. 1080x1920 on 1280x1024: 1024 * 0.92 = 942.08, a scale of 0.4907, so 529x942.
// 2000x500 is held by its width: 1177.6 gives 1177x294. A size equal to the usable height is kept,
// and a usable size of 0 sets no limit.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowFit,
                         ::testing::Values(WindowCase{"FitsAsAsked", 540, 960, 1280, 1024, 540, 960},
                                           WindowCase{"ExactlyTheUsableHeight", 576, 1024, 1280, 1024, 576, 1024},
                                           WindowCase{"TooTall", 1080, 1920, 1280, 1024, 529, 942},
                                           WindowCase{"TooWide", 2000, 500, 1280, 1024, 1177, 294},
                                           WindowCase{"NoScreenKnown", 540, 960, 0, 0, 540, 960}),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return p.param.name; });

TEST(DeploymentTest, AMissingFileStopsTheGameWithOneLineAndStatusOne) {
  TempDir dir;  // an assets folder without deployment.json
  RunOptions options;
  options.headless = true;
  options.assetsDir = dir.Path();
  options.dataDir = dir.Path() / "data";
  options.frames = 1;
  ::testing::internal::CaptureStderr();
  // The capture is closed straight after the run, so the newline count covers what Run wrote to
  // stderr and nothing from the checks.
  const int status = ovl::Run(options);
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
  EXPECT_NE(output.find("deployment.json"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir.Path() / "data"));  // nothing was started
}

}  // namespace
}  // namespace ovl::test
