#include "platform/QuietServices.h"

#include "platform/HeadlessSystemBridge.h"

namespace ovl {

void QuietGameServices::Pump() {
  std::vector<Completion> due;
  due.swap(failing);
  for (Completion& completion : due) completion(false);
}

PlatformServices QuietServices() {
  PlatformServices out;
  out.gameServices = std::make_unique<QuietGameServices>();
  out.analytics = std::make_unique<QuietAnalytics>();
  // It launches nothing; what it was asked stays in memory for this run.
  out.system = std::make_unique<HeadlessSystemBridge>("");
  return out;
}

}  // namespace ovl
