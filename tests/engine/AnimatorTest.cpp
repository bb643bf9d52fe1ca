// An animator on a panel, driven frame by frame at 64 fps: the entry when its object becomes
// active, the exit of "hide" and "exit" that ends with the object off through ObjectDisable,
// and the triggers that do nothing.

#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Ui.h"
#include "ui/MessageDialog.h"
#include "ui/ObjectDisable.h"

namespace ovl::test {
namespace {

constexpr float DT = 1.0f / 64.0f;
// The 0.22 s exit reaches its end in its 15th frame (15 / 64 s > 0.22 s) and is over on the next.
constexpr int EXIT_FRAMES = 16;
// The 0.2 s entry: t reaches 1 in frame 13 (12.8 frames), settled on frame 14.
constexpr int ENTRY_FRAMES = 14;

class AnimatorTest : public ::testing::Test {
 protected:
  struct Panel {
    GameObject* object;
    CanvasGroup* group;
    Animator* animator;
  };

  Panel MakePanel(const std::string& name) {
    GameObject& o = engine.scene.CreateObject(name);
    auto& group = o.AddComponent<CanvasGroup>();
    auto& animator = o.AddComponent<Animator>();
    auto& disable = o.AddComponent<ObjectDisable>();
    animator.exitEvents.push_back([&disable, this] {
      ++exitEvents;
      disable.DisableObject();
    });
    o.SetActive(false);
    return {&o, &group, &animator};
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine.BeginFrame(FrameInput{}, DT);
      engine.Update();
      engine.EndFrame();
    }
  }
  void SetUp() override {
    panel = MakePanel("Panel");
    Frames(1);
  }

  Engine engine;
  Panel panel{};
  int exitEvents = 0;
};

TEST_F(AnimatorTest, ShowingPlaysTheEntryFromFadedAndSmall) {
  panel.object->SetActive(true);
  EXPECT_EQ(panel.group->alpha, 0.0f);
  EXPECT_FLOAT_EQ(panel.object->LocalScale().x, 0.9f);
  Frames(6);
  EXPECT_GT(panel.group->alpha, 0.0f);
  EXPECT_LT(panel.group->alpha, 1.0f);
  Frames(ENTRY_FRAMES - 6);
  EXPECT_EQ(panel.group->alpha, 1.0f);
  EXPECT_EQ(panel.object->LocalScale().x, 1.0f);
  EXPECT_EQ(panel.animator->CurrentState(), Animator::State::Idle);
}

TEST_F(AnimatorTest, HideEndsWithTheObjectOffAndItsEventRaisedOnce) {
  panel.object->SetActive(true);
  Frames(ENTRY_FRAMES);
  panel.animator->SetTrigger("hide");
  EXPECT_TRUE(panel.animator->Exiting());
  EXPECT_FALSE(panel.group->interactable) << "a panel on its way out takes no taps";
  Frames(EXIT_FRAMES - 1);
  EXPECT_TRUE(panel.object->ActiveSelf());
  EXPECT_EQ(panel.group->alpha, 0.0f) << "faded out on its last visible frame";
  panel.animator->SetTrigger("exit");  // already on its way: not started again
  Frames(1);
  EXPECT_FALSE(panel.object->ActiveSelf());
  EXPECT_EQ(exitEvents, 1);
  Frames(30);
  EXPECT_EQ(exitEvents, 1);
  // Shown again, it comes back in whole and takes taps.
  panel.object->SetActive(true);
  Frames(ENTRY_FRAMES);
  EXPECT_EQ(panel.group->alpha, 1.0f);
  EXPECT_TRUE(panel.group->interactable);
}

TEST_F(AnimatorTest, AHeldAlphaWaitsForItsPartOfTheMotionWhileTheScaleMoves) {
  panel.animator->exit.alphaHold = 0.5f;
  panel.object->SetActive(true);
  Frames(ENTRY_FRAMES);
  panel.animator->SetTrigger("hide");
  Frames(7);  // 7 / 64 s is just under half of 0.22 s
  EXPECT_EQ(panel.group->alpha, 1.0f);
  EXPECT_LT(panel.object->LocalScale().x, 1.0f);
  Frames(4);
  EXPECT_GT(panel.group->alpha, 0.0f);
  EXPECT_LT(panel.group->alpha, 1.0f);
  Frames(EXIT_FRAMES - 11);
  EXPECT_FALSE(panel.object->ActiveSelf()) << "the hold does not lengthen the exit";
}

TEST_F(AnimatorTest, TriggersOnAnInactiveObjectOrWithOtherNamesDoNothing) {
  panel.animator->SetTrigger("hide");
  Frames(30);
  EXPECT_EQ(exitEvents, 0);
  panel.object->SetActive(true);
  Frames(ENTRY_FRAMES);
  panel.animator->SetTrigger("Hide");
  panel.animator->SetTrigger("close");
  Frames(30);
  EXPECT_TRUE(panel.object->ActiveSelf());
  EXPECT_EQ(exitEvents, 0);
}

TEST_F(AnimatorTest, SwitchedOffMidwayItDropsTheExitAndItsEvent) {
  panel.object->SetActive(true);
  Frames(ENTRY_FRAMES);
  panel.animator->SetTrigger("exit");
  Frames(5);
  panel.object->SetActive(false);
  Frames(30);
  EXPECT_EQ(exitEvents, 0);
  EXPECT_EQ(panel.animator->CurrentState(), Animator::State::Idle);
}

TEST_F(AnimatorTest, AMessageDialogShowsAndHidesItsPanelAndBackgroundTogether) {
  Panel background = MakePanel("Background");
  GameObject& holder = engine.scene.CreateObject("Dialog");
  auto& dialog = holder.AddComponentWith<MessageDialog>([&](MessageDialog& d) {
    d.anim = panel.animator;
    d.bgAnim = background.animator;
  });
  dialog.Show();
  EXPECT_TRUE(panel.object->ActiveSelf());
  EXPECT_TRUE(background.object->ActiveSelf());
  Frames(ENTRY_FRAMES);
  dialog.Hide();
  Frames(EXIT_FRAMES);
  EXPECT_FALSE(panel.object->ActiveSelf());
  EXPECT_FALSE(background.object->ActiveSelf());
  EXPECT_EQ(exitEvents, 2);
}

}  // namespace
}  // namespace ovl::test
