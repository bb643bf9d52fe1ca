#pragma once
// The player's saved record. The field order is the order in the save file.

#include <cstdint>

namespace ovl {

struct PlayerData {
  bool seenTutorial = false;  // always written false and never read back into play
  std::int32_t topScore = 0;

  int TopScore() const { return topScore; }
  void SetTopScore(int value) { topScore = value; }

  bool operator==(const PlayerData&) const = default;
};

}  // namespace ovl
