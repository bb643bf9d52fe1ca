#include "app/StateDump.h"

#include "app/GameScene.h"
#include "audio/AudioManager.h"
#include "core/ObjectPool.h"
#include "data/DataManager.h"
#include "data/SettingsKeys.h"
#include "engine/PlayerPrefs.h"
#include "engine/ui/Animator.h"
#include "engine/ui/UiSystem.h"
#include "game/GameController.h"
#include "game/MovingCircle.h"
#include "game/RotatingCircle.h"
#include "platform/OnlineGameServices.h"
#include "platform/Platform.h"
#include "services/AnalyticsManager.h"
#include "services/LeaderBoardHandler.h"
#include "ui/GameUI.h"
#include "ui/LeaderboardOverlay.h"
#include "engine/ui/UiTextField.h"
#include "ui/ExitPopUpUtils.h"
#include "ui/MainDialog.h"
#include "ui/RatePopUp.h"

namespace ovl {

namespace {

using nlohmann::json;

json ColorJson(const Color& c) { return json::array({c.r, c.g, c.b, c.a}); }

json Piece(const MovingCircle& piece) {
  return {{"endAngle", piece.CircleMesh().endAngle},
          {"localRotation", piece.Owner().LocalRotationZ()},
          {"color", ColorJson(piece.StdColor())}};
}

std::string TextOf(const UiText* text) { return text != nullptr ? text->Text() : std::string(); }
std::string PlaceText(const Engine& engine) {
  const GameObject* place = engine.scene.Find("gameOverPlace");
  if (place == nullptr || !place->ActiveInHierarchy()) return {};
  return TextOf(place->GetComponent<UiText>());
}

bool Shown(const Component* c) { return c != nullptr && c->Owner().ActiveInHierarchy(); }
bool Shown(const GameObject* o) { return o != nullptr && o->ActiveInHierarchy(); }

json Prompts(const GameScene& scene) {
  const RatePopUp& rate = scene.RatePrompt();
  const ExitPopUpUtils& exits = scene.ExitPrompt();
  const GameObject* dialogBackground = exits.pauseDialogRate != nullptr ? exits.pauseDialogRate->dailogBG : nullptr;
  return {{"likePanel", Shown(rate.anim)},
          {"ratePanel", Shown(rate.rateAnim)},
          {"rateBackground", Shown(rate.bgAnim)},
          {"pauseDialogRate", Shown(exits.pauseDialogRate)},
          {"rateDialog", Shown(exits.rateDialog)},
          {"dialogBackground", Shown(dialogBackground)},
          {"_DIALOG_COUNT", MainDialog::DialogCount()}};
}

}  // namespace

namespace {

// The online board as it is on screen: the tab, the state of the answer, the rows shown as
// [rank, name, score] (the name as the row shows it), the player's line and the name field.
void DumpOnlineBoard(const LeaderboardOverlay& board, json& out) {
  static constexpr const char* TABS[] = {"day", "week", "all"};
  static constexpr const char* STATES[] = {"loading", "ready", "offline"};
  const auto rowsOf = [](const std::vector<OnlineRow>& rows) {
    json list = json::array();
    for (const OnlineRow& r : rows) list.push_back(json::array({r.rank, DisplayName(r), r.score}));
    return list;
  };
  out["tab"] = TABS[static_cast<std::size_t>(board.Tab())];
  const auto& view = board.ShownView();
  out["state"] = view ? json(STATES[static_cast<std::size_t>(view->state)]) : json(nullptr);
  out["cached"] = view && view->cached;
  out["rows"] = rowsOf(board.ShownTop());
  out["around"] = rowsOf(board.ShownAround());
  const UiText* own = board.online.own;
  out["own"] = own != nullptr && own->Owner().ActiveInHierarchy() ? json(own->Text()) : json(nullptr);
  out["spinner"] = board.SpinnerShown();
  const UiTextField* field = board.online.nameField;
  const UiText* note = board.online.nameNote;
  out["nameField"] = {{"text", field != nullptr ? field->Text() : std::string()},
                      {"focused", field != nullptr && field->Focused()},
                      {"note", note != nullptr && note->Owner().ActiveInHierarchy() ? json(note->Text()) : json(nullptr)},
                      {"refusal", view ? view->nameRefusal : std::string()},
                      {"pending", view && view->namePending}};
}

}  // namespace

// What the game asked of the outside services in this run.
void DumpServices(Engine& engine, json& out) {
  const LeaderBoardHandler* leaderboard = LeaderBoardHandler::Existing();
  const LeaderboardOverlay* board = engine.scene.FindObjectOfType<LeaderboardOverlay>();
  out["leaderboard"] = {{"IsLoggedIn", leaderboard != nullptr && leaderboard->IsLoggedIn()},
                        {"submitted", leaderboard != nullptr ? json(leaderboard->Submitted()) : json::array()},
                        {"showing", board != nullptr && board->IsShowing()}};
  if (board != nullptr && board->Actions() != nullptr) DumpOnlineBoard(*board, out["leaderboard"]);
  // The online board's client, when a score service is named (never the token).
  if (const auto* online = dynamic_cast<const OnlineGameServices*>(&Platform::GameServices())) {
    json last;
    if (const auto& note = online->LastAnswer()) {
      last = {{"request", note->request}, {"status", note->status}};
      if (note->status == 0) last["failure"] = note->failure;
    }
    const auto place = online->LastRoundPlace();
    out["online"] = {{"signedIn", online->IsSignedIn()},
                     {"queued", online->Queued()},
                     {"lastAnswer", last},
                     {"place", place ? json(place->rank) : json()}};
  } else {
    out["online"] = nullptr;
  }
  json events = json::array();
  if (const AnalyticsManager* analytics = AnalyticsManager::Existing()) {
    for (const LoggedEvent& e : analytics->Logged()) {
      json params = json::array();
      for (const auto& [key, value] : e.params) params.push_back(json::array({key, value}));
      events.push_back({{"name", e.name}, {"params", params}});
    }
  }
  out["analytics"] = events;
  const SystemBridge& system = Platform::System();
  json shares = json::array();
  for (const SendRequest& r : system.SentRequests())
    shares.push_back({{"file", r.file}, {"type", r.type}, {"authority", r.authority}});
  out["share"] = shares;
  json urls = json::array();
  for (const ViewedAddress& v : system.ViewedAddresses()) urls.push_back({{"url", v.url}, {"ok", v.ok}});
  out["urls"] = urls;
  out["quit"] = engine.app.quitRequested;
}

json DumpState(Engine& engine, const GameScene& scene, std::uint64_t frame) {
  const GameController& c = scene.Controller();
  GameUI& ui = scene.Ui();
  json out;
  out["frame"] = frame;
  out["time"] = engine.time.time;

  out["controller"] = {{"currentParentIndex", c.CurrentParentIndex()},
                       {"hasCenter", c.HasCenter()},
                       {"lastCircleAngle", c.LastCircleAngle()},
                       {"prevCircleRotAngleSpeed", c.PrevCircleRotAngleSpeed()},
                       {"prevCircleDirection", c.PrevCircleDirection()},
                       {"currentNoCircles", c.CurrentNoCircles()},
                       {"currentCircleSpeed", c.CurrentCircleSpeed()},
                       {"currentArcSpeed", c.CurrentArcSpeed()},
                       {"isGameOver", c.IsGameOver()},
                       {"hadGameOver", c.HadGameOver()},
                       {"isAnimationRunning", c.IsAnimationRunning()},
                       {"isContinue", c.IsContinue()},
                       {"isTutorial", c.IsTutorial()},
                       {"noTries", c.NoTries()},
                       {"noRetries", c.NoRetries()},
                       {"noCorrectTaps", c.NoCorrectTaps()},
                       {"cutEffects", c.CutEffects().size()},
                       {"cutFlyEffects", c.CutFlyEffects().size()},
                       {"centerRadius", c.CenterRadius()},
                       {"startArcWidth", c.StartArcWidth()}};

  json rings = json::array();
  for (int slot = 0; slot < GameController::NO_ARCS; ++slot) {
    const RotatingCircle* ring = c.Circles()[static_cast<std::size_t>(slot)];
    if (ring == nullptr) {
      rings.push_back({{"slot", slot}, {"name", nullptr}, {"active", false}});
      continue;
    }
    json pieces = json::array();
    for (const MovingCircle* piece : c.PiecesOn(*ring)) pieces.push_back(Piece(*piece));
    const BuildCircleMesh& mesh = ring->CircleMesh();
    rings.push_back({{"slot", slot},
                     {"name", ring->Owner().Name()},
                     {"active", ring->Owner().ActiveInHierarchy()},
                     {"rotation", ring->Owner().WorldRotationZ()},
                     {"scale", ring->Owner().LocalScale().x},
                     {"endAngle", mesh.endAngle},
                     {"innerRadius", mesh.innerRadius},
                     {"circleWidth", mesh.circleWidth},
                     {"M_Angle", ring->M_Angle()},
                     {"M_Direction", ring->M_Direction()},
                     {"CanRotate", ring->CanRotate()},
                     {"PosIndex", ring->PosIndex()},
                     {"ColorIndex", ring->ColorIndex()},
                     {"PrevColorIndex", ring->PrevColorIndex()},
                     {"ColorInterpIndex", ring->ColorInterpIndex()},
                     {"color", ColorJson(ring->StdColor())},
                     {"pieces", pieces}});
  }
  out["rings"] = rings;

  if (const MovingCircle* arc = c.CurrentMovingCircleArc()) {
    const GameObject* parent = arc->Owner().Parent();
    out["arc"] = {{"endAngle", arc->CircleMesh().endAngle},
                  {"rotation", arc->Owner().WorldRotationZ()},
                  {"localRotation", arc->Owner().LocalRotationZ()},
                  {"innerRadius", arc->CircleMesh().innerRadius},
                  {"M_Angle", arc->M_Angle()},
                  {"M_Direction", arc->M_Direction()},
                  {"CanRotate", arc->CanRotate()},
                  {"color", ColorJson(arc->StdColor())},
                  {"parent", parent != nullptr ? json(parent->Name()) : json(nullptr)}};
  } else {
    out["arc"] = nullptr;
  }

  json flying = json::array();
  for (const MovingCircle* piece : c.CutFlyEffects()) {
    if (piece == nullptr) continue;  // back in the pool: nothing flies there
    flying.push_back({{"endAngle", piece->CircleMesh().endAngle},
                      {"rotation", piece->Owner().WorldRotationZ()},
                      {"innerRadius", piece->CircleMesh().innerRadius},
                      {"color", ColorJson(piece->StdColor())}});
  }
  out["flying"] = flying;

  out["theme"] = {{"frontColorIndex", c.colorTheme.FrontColorIndex()},
                  {"prevFrontColorIndex", c.colorTheme.PrevColorIndex()},
                  {"colorInterIndex", c.colorTheme.ColorInterIndex()}};
  out["camera"] = {{"background", ColorJson(scene.MainCamera().backgroundColor)},
                   {"orthographicSize", scene.MainCamera().orthographicSize}};

  json pool = json::object();
  if (ObjectPool* p = ObjectPool::Existing()) {
    for (const auto& s : p->GetStats()) pool[s.prefab] = {{"copies", s.copies}, {"inUse", s.inUse}};
  }
  out["pool"] = pool;

  const DataManager& data = DataManager::Instance();
  out["score"] = {{"CurrentScore", data.CurrentScore()}, {"TopScore", data.TopScore()}};
  out["screens"] = {{"mainMenu", ui.mainMenuElements.isShowing},
                    {"hud", ui.hudElements.isShowing},
                    {"gameOver", ui.gameOverElements.isShowing},
                    {"continue", ui.continueElements.isShowing},
                    {"tutorial", ui.tutorialElements.isShowing}};
  out["prompts"] = Prompts(scene);
  out["texts"] = {{"scoreText", TextOf(ui.hudElements.scoreText)},
                  {"gameOverTopScore", TextOf(ui.gameOverElements.gameOverTopScore)},
                  // Where the round placed online, while game over says it; empty otherwise.
                  {"gameOverPlace", PlaceText(engine)},
                  {"timerText", TextOf(ui.continueElements.timerText)}};
  out["prefs"] = {{"sound", PlayerPrefs::GetInt(settings::SOUND, 1)},
                  {"music", PlayerPrefs::GetInt(settings::MUSIC, 1)},
                  {"first_play", PlayerPrefs::GetInt(settings::FIRST_PLAY, 0)},
                  {"has_rated", PlayerPrefs::GetInt(settings::HAS_RATED, 0)},
                  {"hasRated", PlayerPrefs::GetInt(settings::RATE_FLAG, 0)},
                  {"wants_leaderboards", PlayerPrefs::GetInt(settings::WANTS_LEADERBOARDS, 0)}};

  json playing = json::array();
  json log = json::array();
  std::uint64_t logDropped = 0;  // the oldest requests, let go to keep the log bounded
  if (AudioManager* audio = AudioManager::Existing()) {
    for (const auto& [path, source] : audio->Players()) {
      if (source != nullptr && source->IsPlaying()) playing.push_back(path);
    }
    for (const auto& [requestFrame, name] : audio->RequestLog()) log.push_back(json::array({requestFrame, name}));
    logDropped = audio->DroppedRequests();
  }
  out["audio"] = {{"playing", playing}, {"log", log}, {"logDropped", logDropped}};
  // The headless device's own record of what the players were asked, as bounded.
  if (const auto* silent = dynamic_cast<const SilentAudioDevice*>(engine.audio.get()))
    out["audio"]["deviceLogDropped"] = silent->DroppedRequests();

  json controls = json::object();
  for (const auto& [name, object] : scene.Controls()) {
    const UiRect r = engine.ui ? engine.ui->ScreenRect(*object) : UiRect{};
    controls[name] = {{"active", object->ActiveInHierarchy()}, {"rect", json::array({r.x, r.y, r.width, r.height})}};
  }
  out["controls"] = controls;
  // What the screens show besides their controls: whether each is on screen (active in the
  // hierarchy), how strongly (its alpha through the layers above it), and where.
  json elements = json::object();
  for (const char* name : {"mainMenuTitle", "mainMenuBest", "scoreText", "gameOverScore", "scoreLabel", "newBestBadge",
                           "gameOverTopScore", "restartText", "continueTitle", "continueScore", "timerText", "helpTitle",
                           "helpText", "pressImage", "gameOverPlace"}) {
    const GameObject* object = engine.scene.Find(name);
    if (object == nullptr) continue;
    float alpha = 1.0f;
    if (const auto* t = object->GetComponent<UiText>()) alpha = t->color.a;
    if (const auto* i = object->GetComponent<UiImage>()) alpha = i->color.a;
    for (const GameObject* p = object; p != nullptr; p = p->Parent()) {
      if (const auto* g = p->GetComponent<CanvasGroup>()) alpha *= g->alpha;
    }
    const UiRect r = engine.ui ? engine.ui->ScreenRect(*object) : UiRect{};
    elements[name] = {{"active", object->ActiveInHierarchy()},
                      {"alpha", object->ActiveInHierarchy() ? alpha : 0.0f},
                      {"rect", json::array({r.x, r.y, r.width, r.height})}};
  }
  out["elements"] = elements;
  DumpServices(engine, out);
  return out;
}

}  // namespace ovl
