/*
 * Quantizes float stereo audio to 16-bit samples, and writes or reads such samples as WAV bytes.
 * Byte helpers assemble numbers by shifting, so the little-endian layout does not depend on the
 * machine. The reader walks the chunks in file order, needs the format before the data, and
 * returns at the first data chunk.
 */
#include "PcmClip.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace ovl::synth {

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t BITS_PER_SAMPLE = 16;

// Keeps only the low 16 bits, low byte first: 44100 (0xAC44) goes out as 0x44, 0xAC.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<std::uint8_t>& out, std::string_view tag) {
  for (const char c : tag) out.push_back(static_cast<std::uint8_t>(c));
}

// Does not check bounds: the caller must know that both bytes exist.
std::uint32_t GetU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t at) {
  return GetU16(b, at) | (GetU16(b, at + 2) << 16);
}
bool HasTag(std::span<const std::uint8_t> b, std::size_t at, std::string_view tag) {
  if (at + tag.size() > b.size()) return false;
  return std::equal(tag.begin(), tag.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t v) { return static_cast<std::uint8_t>(c) == v; });
}

// 1.0 gives 32767 and -1.0 gives -32767; only input beyond -1.0 reaches -32768. The clamp must
// come before the cast, which is undefined for values out of range.
std::int16_t Quantize(float x) {
  const double scaled = std::round(static_cast<double>(x) * 32767.0);
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

PcmClip ToPcm16(const AudioBuffer& audio) {
  PcmClip clip;
  clip.samples.reserve(audio.Frames() * 2);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    clip.samples.push_back(Quantize(audio.Left()[i]));
    clip.samples.push_back(Quantize(audio.Right()[i]));
  }
  return clip;
}

std::vector<std::uint8_t> EncodeWav(const PcmClip& clip) {
  const auto channels = static_cast<std::uint32_t>(clip.channels);
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
  const std::uint32_t blockAlign = channels * (BITS_PER_SAMPLE / 8);
  const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // Counts everything after this field: 4 bytes of form type, 24 of format chunk, 8 of data
  // header, then the samples. 100 stereo frames make 400 data bytes, 436 here and a 444-byte file.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, FORMAT_PCM);
  PutU16(out, channels);
  PutU32(out, rate);
  PutU32(out, rate * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, BITS_PER_SAMPLE);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (const std::int16_t s : clip.samples) PutU16(out, static_cast<std::uint16_t>(s));
  return out;
}

Result<PcmClip> DecodeWav(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || !HasTag(bytes, 0, "RIFF") || !HasTag(bytes, 8, "WAVE")) {
    return Fail("not a RIFF/WAVE file");
  }
  PcmClip clip;
  bool haveFormat = false;
  std::size_t at = 12;
  // Fewer than 8 bytes left cannot hold a chunk header, so the walk ends there.
  while (at + 8 <= bytes.size()) {
    const std::uint32_t size = GetU32(bytes, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap, whatever
    // size the chunk claims.
    if (size > bytes.size() - body) {
      return Fail("chunk runs past the end of the file");
    }
    if (HasTag(bytes, at, "fmt ")) {
      // The fields read below reach up to byte 15 of the body.
      if (size < 16) {
        return Fail("format chunk too short");
      }
      const std::uint32_t format = GetU16(bytes, body);
      const std::uint32_t bits = GetU16(bytes, body + 14);
      clip.channels = static_cast<int>(GetU16(bytes, body + 2));
      clip.sampleRate = static_cast<int>(GetU32(bytes, body + 4));
      // Refusing zero channels here also keeps the frame size below from being a zero divisor.
      if (format != FORMAT_PCM || bits != BITS_PER_SAMPLE || clip.channels < 1) {
        return Fail("not 16-bit PCM");
      }
      haveFormat = true;
    } else if (HasTag(bytes, at, "data")) {
      if (!haveFormat) {
        return Fail("data chunk before format chunk");
      }
      const std::size_t frameBytes = static_cast<std::size_t>(clip.channels) * 2;
      // A stereo frame is 4 bytes: 400 bytes give 200 samples, while 402 are refused.
      if (size % frameBytes != 0) {
        return Fail("data is not a whole number of frames");
      }
      clip.samples.resize(size / 2);
      for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(GetU16(bytes, body + 2 * i)));
      }
      return clip;
    }
    // Chunks are padded to an even size.
    at = body + size + (size % 2);
  }
  // Reached when the chunks run out before any data chunk; chunks with other tags were skipped.
  return Fail(haveFormat ? "no data chunk" : "no format chunk");
}

}  // namespace ovl::synth
