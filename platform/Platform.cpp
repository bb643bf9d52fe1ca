#include "platform/Platform.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "platform/Deployment.h"
#include "platform/FileAnalytics.h"
#include "platform/HeadlessSystemBridge.h"
#include "platform/LocalGameServices.h"
#include "platform/OnlineGameServices.h"
#include "platform/ScoresUrl.h"
#if defined(__EMSCRIPTEN__)
#include "platform/WebSystemBridge.h"
#else
#include "platform/DesktopSystemBridge.h"
#endif

namespace ovl {

namespace {

struct Registry {
  PlatformServices services;
};

// The registry of the running engine; it goes with its engine, so a second engine (a replay
// being watched) installs its own and leaves the player's services as they are.
Registry& ForThisRun() { return Engine::Current().RunState<Registry>(); }

void FillMissing(PlatformServices& services) {
  if (services.gameServices && services.analytics && services.system) return;
  PlatformServices local = Platform::Local(PlatformKind::Headless);
  if (!services.gameServices) services.gameServices = std::move(local.gameServices);
  if (!services.analytics) services.analytics = std::move(local.analytics);
  if (!services.system) services.system = std::move(local.system);
}

PlatformServices& Services() {
  Registry& r = ForThisRun();
  FillMissing(r.services);
  return r.services;
}

}  // namespace

void Platform::Install(PlatformServices services) {
  Registry& r = ForThisRun();
  r.services = std::move(services);
  FillMissing(r.services);
}

bool Platform::Installed() {
  Registry& r = ForThisRun();
  return r.services.gameServices != nullptr;
}

PlatformServices Platform::Local(PlatformKind kind) {
  const std::filesystem::path data = Application::PersistentDataPath();
  const std::string packageId = Deployment::Get().packageId;
  PlatformServices out;
  // With a score service named, the board is the online one; otherwise this machine's own.
  const std::string& scoresUrl = Deployment::Get().scoresUrl;
  if (!scoresUrl.empty() && ParseScoresUrl(scoresUrl)) {
    out.gameServices = std::make_unique<OnlineGameServices>(scoresUrl, data, SignInOutcomeFromEnvironment(),
                                                            MakeHttpTransport(scoresUrl, HttpLimits{}),
                                                            kind == PlatformKind::Desktop);
  } else {
    out.gameServices = std::make_unique<LocalGameServices>(data / "leaderboard.json", SignInOutcomeFromEnvironment(),
                                                           kind == PlatformKind::Desktop);
  }
  out.analytics = std::make_unique<FileAnalytics>(data / "analytics.jsonl");
  if (kind == PlatformKind::Desktop) {
#if defined(__EMSCRIPTEN__)
    // In the browser the system is the page: its share sheet, downloads and tabs.
    out.system = std::make_unique<WebSystemBridge>(packageId, PageOfThisBrowser());
#else
    out.system = std::make_unique<DesktopSystemBridge>(packageId);
#endif
  } else {
    out.system = std::make_unique<HeadlessSystemBridge>(packageId);
  }
  return out;
}

GameServicesClient& Platform::GameServices() { return *Services().gameServices; }
AnalyticsClient& Platform::Analytics() { return *Services().analytics; }
SystemBridge& Platform::System() { return *Services().system; }

void Platform::Pump() {
  PlatformServices& s = Services();
  s.gameServices->Pump();
  s.system->Pump();
}

}  // namespace ovl
