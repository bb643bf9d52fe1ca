#pragma once
// A system bridge's answer to one request, for the tests: at once from a bridge that answers
// inside the call, or after the frames it takes from one that answers later.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/SystemBridge.h"

namespace ovl::test {

// The answer given inside the call; a failure of the test when there was none.
inline BridgeResult ViewNow(SystemBridge& bridge, std::string_view address) {
  std::optional<BridgeResult> answer;
  bridge.View(address, [&](const BridgeResult& r) { answer = r; });
  EXPECT_TRUE(answer.has_value()) << "no answer inside the call";
  return answer.value_or(BridgeResult(Fail("no answer")));
}
inline BridgeResult SendNow(SystemBridge& bridge, const SendRequest& request) {
  std::optional<BridgeResult> answer;
  bridge.Send(request, [&](const BridgeResult& r) { answer = r; });
  EXPECT_TRUE(answer.has_value()) << "no answer inside the call";
  return answer.value_or(BridgeResult(Fail("no answer")));
}

// An answer that comes from Pump, and the frames (Pump calls) it took. A frame is a Pump and a
// short sleep; the loop gives up after a minute, which only turns a hang into a failure.
struct PumpedAnswer {
  std::optional<BridgeResult> result;
  int frames = 0;
  bool answeredInsideTheCall = false;
};
template <typename Ask>
PumpedAnswer AnswerOverFrames(SystemBridge& bridge, Ask ask) {
  PumpedAnswer out;
  ask([&](const BridgeResult& r) { out.result = r; });
  out.answeredInsideTheCall = out.result.has_value();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!out.result && std::chrono::steady_clock::now() < giveUp) {
    bridge.Pump();
    ++out.frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

}  // namespace ovl::test
