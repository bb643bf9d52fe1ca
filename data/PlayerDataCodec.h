#pragma once
// The byte format of the save file ("info.dat"): one binary-serialised PlayerData object, the
// layout that older saves already have on disk. The decoder accepts exactly that layout and no
// other object shape.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/PlayerData.h"
#include "engine/Result.h"

namespace ovl {

// The assembly name the record's class is resolved against; a save naming any other is foreign.
inline constexpr std::string_view PLAYER_DATA_LIBRARY_NAME =
    "Ovalith, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> EncodePlayerData(const PlayerData& data);
// The same bytes into `out` (emptied first), which keeps its storage from one save to the next.
void EncodePlayerDataInto(const PlayerData& data, std::vector<std::uint8_t>& out);

// Why bytes are no save. Truncated: the data stops in the middle of the message (the caller
// moves the file aside). NotPlayerData: anything else that is not exactly the record, including
// zero bytes (the caller replaces the file with a fresh record).
enum class PlayerDataDecodeStatus { NotPlayerData, Truncated };

struct PlayerDataDecodeFailure {
  PlayerDataDecodeStatus status = PlayerDataDecodeStatus::NotPlayerData;
  std::string reason;  // short phrase for the log
};

// The record, or why the bytes are not one.
Result<PlayerData, PlayerDataDecodeFailure> DecodePlayerData(std::span<const std::uint8_t> bytes);

// Standard alphabet with '=' padding.
std::string Base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace ovl
