#pragma once
// Ogg Vorbis both ways, through Debian's libvorbisenc and libvorbisfile: the music ships
// compressed, and the check decodes every shipped file back to hold it to the same rules as the
// PCM it was made from.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/Result.h"
#include "PcmClip.h"

namespace ovl::synth {

// Variable-bitrate encoding at `quality` (Vorbis's -0.1 .. 1.0; 0.4 is "q4", about 128 kbit/s
// for stereo). The stream's serial number comes from `serial`, so the same clip always gives
// the same bytes. The encoder records the exact length, so a decoder gives back exactly
// clip.Frames() frames: no padding at either end.
Result<std::vector<std::uint8_t>> EncodeOggVorbis(const PcmClip& clip, float quality, std::uint32_t serial);

// Decodes a whole Ogg Vorbis file to 16-bit PCM, or says why not.
Result<PcmClip> DecodeOggVorbis(std::span<const std::uint8_t> bytes);

}  // namespace ovl::synth
