// The prompts and dialogs above every screen: the rate prompt (a dim background with the like
// question in front of the rate question), the exit prompt's two dialogs over their shared dim
// background, and the main menu's leave button that asks for them.

#include "app/GameScene.h"

#include <algorithm>

#include "app/SceneParts.h"
#include "app/SceneValues.h"
#include "app/Sprites.h"
#include "engine/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Ui.h"
#include "ui/ExitPopUpUtils.h"
#include "ui/GameUI.h"
#include "ui/MainDialog.h"
#include "ui/ObjectDisable.h"
#include "ui/RatePopUp.h"

namespace ovl {

namespace {

using namespace scene;

// A full-screen dim layer that takes every tap nothing above it takes.
GameObject& Dim(Scene& s, GameObject& parent, const std::string& name) {
  GameObject& dim = Element(s, parent, name, Anchor::Stretch, 0, 0, 0, 0);
  AddImage(dim, nullptr, DIM_COLOR);
  AddButton(dim, nullptr, false);
  return dim;
}

// An animated part of a prompt: its group alpha and scale follow its animator, and the end of
// its exit switches it off.
Animator& Animated(GameObject& o, const AnimatorMotion& entry, const AnimatorMotion& exit) {
  o.AddComponent<CanvasGroup>();
  Animator& animator = o.AddComponentWith<Animator>([&](Animator& a) {
    a.entry = entry;
    a.exit = exit;
  });
  ObjectDisable& disable = o.AddComponent<ObjectDisable>();
  animator.exitEvents.push_back([&disable] { disable.DisableObject(); });
  return animator;
}

// A question card, centred on the screen, with its title, a line or two of text and two buttons
// on its content.
struct Card {
  GameObject* object = nullptr;
  GameObject* content = nullptr;
  GameObject* left = nullptr;   // the "no" side
  GameObject* right = nullptr;  // the "yes" side
};

// The content of a card that stands behind another keeps out of sight while the front card
// covers it: panels fade one draw at a time, so without this it would show through the front
// card whenever the two fade together.
class HideBehind : public Behaviour {
 public:
  CanvasGroup* front = nullptr;  // the card in front
  CanvasGroup* own = nullptr;    // this card's content
  void Update() override {
    if (front == nullptr || own == nullptr) return;
    own->alpha = front->Owner().ActiveInHierarchy() ? 1.0f - std::clamp(front->alpha, 0.0f, 1.0f) : 1.0f;
  }
};

GameObject& CardButton(Scene& s, GameObject& card, const std::string& name, float x, std::string_view label, bool strong,
                       std::function<void()> onClick) {
  GameObject& button = Element(s, card, name, Anchor::Centre, x, REFERENCE_HEIGHT * 0.5f + CARD_BUTTON_Y, CARD_BUTTON_WIDTH,
                               CARD_BUTTON_HEIGHT);
  // One piece, so it fades without seams.
  AddImage(button, sprites::Panel(CARD_BUTTON_WIDTH / CARD_BUTTON_HEIGHT, 0.5f), strong ? TEXT_COLOR : SOFT_BUTTON_COLOR);
  AddButton(button, std::move(onClick));
  GameObject& text = Element(s, button, name + "Label", Anchor::Stretch, 0, 0, 0, 0);
  AddText(text, label, CARD_BUTTON_TEXT_SIZE, strong ? BUTTON_TEXT_COLOR : TEXT_COLOR);
  return button;
}

Card MakeCard(Scene& s, GameObject& parent, const std::string& name, std::string_view title, std::string_view text,
              const std::string& leftName, std::string_view leftLabel, std::function<void()> onLeft,
              const std::string& rightName, std::string_view rightLabel, std::function<void()> onRight) {
  GameObject& card = Element(s, parent, name, Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f, CARD_WIDTH, CARD_HEIGHT);
  AddImage(card, sprites::Panel(CARD_WIDTH / CARD_HEIGHT, CARD_RADIUS), CARD_COLOR);
  GameObject& content = Element(s, card, name + "Content", Anchor::Stretch, 0, 0, 0, 0);
  content.AddComponent<CanvasGroup>();
  GameObject& titleObject = Element(s, content, name + "Title", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f + CARD_TITLE_Y,
                                    CARD_WIDTH - 80.0f, 110.0f);
  AddText(titleObject, title, CARD_TITLE_SIZE, TEXT_COLOR);
  GameObject& textObject = Element(s, content, name + "Text", Anchor::Centre, 0, REFERENCE_HEIGHT * 0.5f + CARD_TEXT_Y,
                                   CARD_WIDTH - 80.0f, 150.0f);
  AddText(textObject, text, CARD_TEXT_SIZE, HINT_COLOR, false);
  Card c;
  c.object = &card;
  c.content = &content;
  c.left = &CardButton(s, content, leftName, -CARD_BUTTON_X, leftLabel, false, std::move(onLeft));
  c.right = &CardButton(s, content, rightName, CARD_BUTTON_X, rightLabel, true, std::move(onRight));
  return c;
}

// A card pops in at full strength, so one that comes in front of another on its way out hides
// it whole. It leaves with a slight shrink and fades in the second half, by when the faster fade
// of the prompt's background has nearly taken everything.
constexpr AnimatorMotion CARD_ENTRY{0.2f, 1.0f, 1.0f, 0.9f, 1.0f};
constexpr AnimatorMotion CARD_EXIT{0.22f, 1.0f, 0.0f, 1.0f, 0.92f, 0.5f};
// The dim fades in; the prompt's background fades everything on it out, without scaling.
constexpr AnimatorMotion DIM_ENTRY{0.2f, 0.0f, 1.0f, 1.0f, 1.0f};
constexpr AnimatorMotion STILL{0.2f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr AnimatorMotion FADE_OUT{0.15f, 1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

// The main menu's leave button, top left: the exit prompt, like the back key. It is made with
// the menu, so every overlay and prompt lies above it.
void GameScene::BuildExitButton(GameObject& canvasObject) {
  GameObject& exitButton = Element(engine.scene, canvasObject, "exitButton", Anchor::Top, EXIT_BUTTON_X, EXIT_BUTTON_Y,
                                   EXIT_BUTTON_SIZE, EXIT_BUTTON_SIZE);
  AddImage(exitButton, sprites::PowerIcon(), TEXT_COLOR);
  exitButton.SetActive(false);
  exitButtonObject = &exitButton;
}

void GameScene::BuildPrompts() {
  Scene& s = engine.scene;
  Canvas* canvas = s.FindObjectOfType<Canvas>();
  if (canvas == nullptr) return;
  GameObject& root = canvas->Owner();

  GameObject& exitButton = *exitButtonObject;
  UiImage& exitImage = *exitButton.GetComponent<UiImage>();

  // The rate prompt: its background holds the dim and both cards; the like card is in front.
  GameObject& rateBackground = Element(s, root, "rateBackground", Anchor::Stretch, 0, 0, 0, 0);
  Animator& bgAnim = Animated(rateBackground, STILL, FADE_OUT);
  GameObject& rateDim = Dim(s, rateBackground, "rateDim");
  rateDim.AddComponent<CanvasGroup>();
  rateDim.AddComponentWith<Animator>([](Animator& a) { a.entry = DIM_ENTRY; });
  Card rate = MakeCard(s, rateBackground, "ratePanel", RATE_TITLE_TEXT, RATE_TEXT, "rateNo", NO_TEXT, nullptr, "rateYes",
                       YES_TEXT, nullptr);
  Animator& rateAnim = Animated(*rate.object, CARD_ENTRY, CARD_EXIT);
  Card like = MakeCard(s, rateBackground, "likePanel", LIKE_TITLE_TEXT, LIKE_TEXT, "likeNo", NO_TEXT, nullptr, "likeYes",
                       YES_TEXT, nullptr);
  Animator& likeAnim = Animated(*like.object, CARD_ENTRY, CARD_EXIT);
  rate.content->AddComponentWith<HideBehind>([&](HideBehind& h) {
    h.front = like.object->GetComponent<CanvasGroup>();
    h.own = rate.content->GetComponent<CanvasGroup>();
  });
  rate.object->SetActive(false);  // the prompt opens it
  rateBackground.SetActive(false);

  GameObject& rateObject = s.CreateObject("RatePopUp", &root);
  ratePopUp = &rateObject.AddComponentWith<RatePopUp>([&](RatePopUp& r) {
    r.likeNo = like.left->GetComponent<UiButton>();
    r.likeYes = like.right->GetComponent<UiButton>();
    r.rateNo = rate.left->GetComponent<UiButton>();
    r.rateYes = rate.right->GetComponent<UiButton>();
    r.anim = &likeAnim;
    r.bgAnim = &bgAnim;
    r.rateAnim = &rateAnim;
  });
  ui->ratePopUp = ratePopUp;

  // The exit prompt: two dialogs over one dim background that follows the count of open dialogs.
  GameObject& exitObject = s.CreateObject("ExitPopUpUtils", &root);
  exitPopUps = &exitObject.AddComponent<ExitPopUpUtils>();
  ExitPopUpUtils* exits = exitPopUps;
  GameObject& dialogBackground = Dim(s, root, "dialogBackground");
  dialogBackground.SetActive(false);
  auto dialog = [&](const Card& card) {
    Animated(*card.object, CARD_ENTRY, CARD_EXIT);
    MainDialog& d = card.object->AddComponentWith<MainDialog>([&](MainDialog& m) { m.dailogBG = &dialogBackground; });
    card.object->SetActive(false);
    return &d;
  };
  Card ask = MakeCard(s, root, "pauseDialogRate", EXIT_RATE_TITLE_TEXT, EXIT_RATE_TEXT, "exitRateNo", NO_TEXT,
                      [exits] { exits->ShowAndExitDismiss(); }, "exitRateYes", YES_TEXT, [exits] { exits->DismissShowRate(); });
  exitPopUps->pauseDialogRate = dialog(ask);
  Card store = MakeCard(s, root, "rateDialog", EXIT_STORE_TITLE_TEXT, EXIT_STORE_TEXT, "exitQuit", QUIT_TEXT,
                        [exits] { exits->ExipApp(); }, "exitStore", STORE_TEXT, [exits] { exits->ShowMarket(); });
  exitPopUps->rateDialog = dialog(store);
  ui->exitPopUps = exitPopUps;

  AddButton(exitButton, [exits] { exits->ShowExitPopUps(); });
  ui->mainMenuElements.exitButton = &exitImage;

  controls.insert({{"exitButton", &exitButton},
                   {"likeNo", like.left},
                   {"likeYes", like.right},
                   {"rateNo", rate.left},
                   {"rateYes", rate.right},
                   {"exitRateYes", ask.right},
                   {"exitRateNo", ask.left},
                   {"exitStore", store.right},
                   {"exitQuit", store.left}});
}

}  // namespace ovl
