#pragma once
// The outside services the game reaches, behind interfaces of our own: the game-services client,
// the analytics client and the system bridge. The program installs this machine's
// implementations at start-up; a test installs fakes. What is installed belongs to one engine
// run: a new run that installs nothing gets the local headless set.

#include <memory>

#include "engine/Component.h"
#include "platform/AnalyticsClient.h"
#include "platform/GameServicesClient.h"
#include "platform/SystemBridge.h"

namespace ovl {

struct PlatformServices {
  std::unique_ptr<GameServicesClient> gameServices;
  std::unique_ptr<AnalyticsClient> analytics;
  std::unique_ptr<SystemBridge> system;
};

enum class PlatformKind { Headless, Desktop };

class Platform {
 public:
  // Installs for the current engine run; a missing member is filled with the local one.
  static void Install(PlatformServices services);
  static bool Installed();
  // The local implementations: a local profile and leaderboard, analytics in a file, and a
  // system bridge that records (headless) or asks the desktop (desktop; in the browser build,
  // the page).
  static PlatformServices Local(PlatformKind kind);

  static GameServicesClient& GameServices();
  static AnalyticsClient& Analytics();
  static SystemBridge& System();
  // Once a frame: delivers what the services have for the game.
  static void Pump();
};

// Calls Platform::Pump once a frame; created before everything else, so completions and the
// leaderboard screen's back key are seen before the game's own behaviours run.
class PlatformPump : public Behaviour {
 public:
  void Update() override { Platform::Pump(); }
};

}  // namespace ovl
