/*
 * Decodes the bytes and returns the score stored in them, unverified; bytes that do not decode
 * give nothing.
 */
#include "app/RecorderRounds.h"

#include "replay/Replay.h"

namespace ovl {

std::optional<std::int64_t> RecorderRounds::ClaimOf(const std::vector<std::uint8_t>& bytes) const {
  const replay::DecodedReplay decoded = replay::DecodeReplay(bytes);
  if (!decoded.replay) return std::nullopt;
  return static_cast<std::int64_t>(decoded.replay->score);
}

}  // namespace ovl
