// Numbers on the UI are drawn digit by digit from digits rendered once a size (after the words
// before them, rendered once): a new score renders no text, the digits sit side by side as wide
// as each is, the text is centred (or aligned) as a whole, and any other text still goes
// through the backend as it is.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SceneRenderer.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"

namespace ovl::test {
namespace {

// Renders each text as a texture 10 pixels wide a character ("1" only 6) and 30 high, and keeps
// what was rendered and each textured draw's corners.
class TextBackend : public RenderBackend {
 public:
  int Width() const override { return width; }
  int Height() const override { return height; }
  void BeginFrame(const Color&) override { quads.clear(); }
  void DrawTriangles(std::span<const DrawVertex> v, std::span<const int>, TextureId texture) override {
    if (texture != 0) quads.push_back({texture, v[0].x, v[0].y, v[2].x, v[2].y});
  }
  TextTexture RenderText(std::string_view text, int, bool) override {
    rendered.emplace_back(text);
    int width = 0;
    for (const char c : text) width += c == '1' ? 6 : 10;
    const TextureId id = next++;
    texts[id] = std::string(text);
    return {id, width, 30};
  }
  void DestroyTexture(TextureId id) override { destroyed.push_back(id); }
  void EndFrame() override {}
  bool ReadPixels(Image&) override { return false; }

  struct Quad {
    TextureId texture;
    float x0, y0, x1, y1;
  };
  // The characters drawn, in order, read back from the textures' texts.
  std::string Drawn() const {
    std::string out;
    for (const Quad& q : quads) out += texts.at(q.texture);
    return out;
  }
  std::vector<std::string> rendered;
  std::vector<TextureId> destroyed;
  std::vector<Quad> quads;
  std::map<TextureId, std::string> texts;
  TextureId next = 1;
  int width = 1080;
  int height = 1920;
};

class NumberTextTest : public ::testing::Test {
 protected:
  NumberTextTest() {
    engine.ui = std::make_unique<UiSystem>(engine.scene);
    engine.SetScreenSize(1080, 1920);  // canvas scale 1: reference units are pixels
    GameObject& canvas = engine.scene.CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    GameObject& label = engine.scene.CreateObject("score", &canvas);
    auto& rt = label.AddComponent<RectTransform>();
    rt.sizeDelta = {400.0f, 100.0f};  // centred: x 340..740, y 910..1010
    text = &label.AddComponent<UiText>();
  }
  void Draw() { renderer.Draw(engine, nullptr, backend); }

  Engine engine;
  TextBackend backend;
  SceneRenderer renderer;
  UiText* text = nullptr;
};

TEST_F(NumberTextTest, ANewNumberRendersNoTextAndItsDigitsSitSideBySide) {
  text->SetText("0");
  Draw();
  ASSERT_EQ(backend.rendered.size(), 10u) << "the ten digits, once";
  for (int score = 1; score <= 120; ++score) {
    text->SetText(std::to_string(score));
    Draw();
  }
  EXPECT_EQ(backend.rendered.size(), 10u) << "no score of the 120 rendered text of its own";
  EXPECT_EQ(backend.Drawn(), "120");
  // "120": 6 + 10 + 10 = 26 pixels, centred in 340..740 (left at 527), 30 high in 910..1010.
  ASSERT_EQ(backend.quads.size(), 3u);
  const float lefts[] = {527.0f, 533.0f, 543.0f};
  const float rights[] = {533.0f, 543.0f, 553.0f};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(backend.quads[k].x0, lefts[k]) << k;
    EXPECT_FLOAT_EQ(backend.quads[k].x1, rights[k]) << k;
    EXPECT_FLOAT_EQ(backend.quads[k].y0, 945.0f) << k;
    EXPECT_FLOAT_EQ(backend.quads[k].y1, 975.0f) << k;
  }
}

TEST_F(NumberTextTest, ANumberAlignedRightEndsAtTheRightAndGrowsLeftwards) {
  text->align = TextAlign::Right;
  text->SetText("7");
  Draw();
  ASSERT_EQ(backend.quads.size(), 1u);
  EXPECT_FLOAT_EQ(backend.quads[0].x0, 730.0f);
  EXPECT_FLOAT_EQ(backend.quads[0].x1, 740.0f);
  text->SetText("71");
  Draw();
  ASSERT_EQ(backend.quads.size(), 2u);
  EXPECT_FLOAT_EQ(backend.quads[0].x0, 724.0f);
  EXPECT_FLOAT_EQ(backend.quads[1].x1, 740.0f);
}

TEST_F(NumberTextTest, WordsBeforeANumberAreRenderedOnceAndOtherTextsAsTheyAre) {
  text->SetText("BEST 12");
  Draw();
  ASSERT_EQ(backend.rendered.size(), 11u);
  EXPECT_EQ(backend.rendered.back(), "BEST ");
  text->SetText("BEST 13");
  Draw();
  EXPECT_EQ(backend.rendered.size(), 11u) << "a new best renders nothing";
  EXPECT_EQ(backend.Drawn(), "BEST 13");
  // "BEST " 50 pixels, "1" 6, "3" 10: 66, centred in 340..740 from 507.
  ASSERT_EQ(backend.quads.size(), 3u);
  EXPECT_FLOAT_EQ(backend.quads[0].x0, 507.0f);
  EXPECT_FLOAT_EQ(backend.quads[0].x1, 557.0f);
  EXPECT_FLOAT_EQ(backend.quads[1].x0, 557.0f);
  EXPECT_FLOAT_EQ(backend.quads[2].x0, 563.0f);
  EXPECT_FLOAT_EQ(backend.quads[2].x1, 573.0f);
  // A text that does not end in a number goes through the backend whole.
  text->SetText("NEW BEST!");
  Draw();
  EXPECT_EQ(backend.rendered.back(), "NEW BEST!");
  EXPECT_EQ(backend.Drawn(), "NEW BEST!");
}

TEST_F(NumberTextTest, EachSizeHasItsOwnDigits) {
  text->SetText("12");
  Draw();
  EXPECT_EQ(backend.rendered.size(), 10u);
  text->fontSize = 32.0f;
  Draw();
  EXPECT_EQ(backend.rendered.size(), 20u);
  text->fontSize = 64.0f;
  Draw();
  text->SetText("34");
  Draw();
  EXPECT_EQ(backend.rendered.size(), 20u) << "both sizes keep their digits";
  EXPECT_EQ(backend.Drawn(), "34");
}

TEST_F(NumberTextTest, OnlyAFewSizesKeepTheirDigits) {
  // Nine sizes one after another: the first size's digits are given back to the backend.
  text->SetText("5");
  for (int size = 20; size < 29; ++size) {
    text->fontSize = static_cast<float>(size);
    Draw();
  }
  EXPECT_EQ(backend.rendered.size(), 90u);
  ASSERT_EQ(backend.destroyed.size(), 10u);
  for (TextureId id = 1; id <= 10; ++id) EXPECT_EQ(backend.destroyed[id - 1], id);
}


// A hidden text that shows in the middle of play is rendered on the second drawn frame, one such
// text a frame, at the size it is drawn at: the frame it shows in renders nothing.
using RenderAheadTest = NumberTextTest;

TEST_F(RenderAheadTest, AHiddenTextIsRenderedAfterTheFirstFrameAndShowsWithoutRendering) {
  backend.width = 540;  // a canvas scale of 0.5: the size rendered ahead must be the drawn one
  backend.height = 960;
  GameObject& canvas = *engine.scene.Find("canvas");
  GameObject* labels[2];
  for (int k = 0; k < 2; ++k) {
    labels[k] = &engine.scene.CreateObject(k == 0 ? "caption" : "badge", &canvas);
    labels[k]->AddComponent<RectTransform>().sizeDelta = {400.0f, 100.0f};
    UiText& t = labels[k]->AddComponent<UiText>();
    t.SetText(k == 0 ? "SCORE" : "NEW BEST!");
    t.fontSize = 37.0f;
    labels[k]->SetActive(false);
    engine.ui->RenderAhead(*labels[k]);
  }
  Draw();
  EXPECT_TRUE(backend.rendered.empty()) << "the first frame renders nothing ahead";
  Draw();
  ASSERT_EQ(backend.rendered, (std::vector<std::string>{"SCORE"})) << "one a frame, in the order asked";
  Draw();
  ASSERT_EQ(backend.rendered, (std::vector<std::string>{"SCORE", "NEW BEST!"}));
  for (GameObject* label : labels) label->SetActive(true);
  Draw();
  EXPECT_EQ(backend.rendered.size(), 2u) << "shown, neither is rendered again";
  EXPECT_EQ(backend.Drawn(), "SCORENEW BEST!");
}

TEST_F(RenderAheadTest, AnElementGoneBeforeItsTurnIsPassedOver) {
  GameObject& canvas = *engine.scene.Find("canvas");
  GameObject& gone = engine.scene.CreateObject("gone", &canvas);
  gone.AddComponent<RectTransform>().sizeDelta = {400.0f, 100.0f};
  gone.AddComponent<UiText>().SetText("GONE");
  engine.ui->RenderAhead(gone);
  engine.scene.Destroy(gone);
  Draw();
  Draw();
  Draw();
  EXPECT_TRUE(backend.rendered.empty());
}

}  // namespace
}  // namespace ovl::test
