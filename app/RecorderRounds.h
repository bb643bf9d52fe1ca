#pragma once
// The recorder's rounds as the online client asks for them: the last and the best round's
// replay, and the score a replay claims (none when it is no replay of these rules).

#include "platform/OnlineBoard.h"
#include "replay/ReplayRecorder.h"

namespace ovl {

class RecorderRounds : public RoundReplays {
 public:
  explicit RecorderRounds(const replay::ReplayRecorder& recorder) : recorder(recorder) {}
  std::vector<std::uint8_t> LastRound() const override { return recorder.LastRoundBytes(); }
  std::vector<std::uint8_t> BestRound() const override { return recorder.BestRoundBytes(); }
  std::optional<std::int64_t> ClaimOf(const std::vector<std::uint8_t>& bytes) const override;

 private:
  const replay::ReplayRecorder& recorder;
};

}  // namespace ovl
