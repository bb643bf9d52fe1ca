/*
 * Turns 16-bit interleaved clips into Ogg Vorbis bytes in memory and back. Encoding calls Start,
 * Write and Take once each, in that order: samples become blocks, then packets, then Ogg pages
 * gathered in one byte vector. Decoding lets libvorbisfile pull from a span through callbacks and
 * joins the bytes it returns into samples. Destructors release the library state, so early returns
 * need no cleanup of their own.
 */
#include "OggVorbis.h"

#include <algorithm>
#include <cstring>

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace ovl::synth {

namespace {

constexpr int FRAMES_PER_WRITE = 1024;

// Everything one encoding needs, set up in order and torn down in reverse.
class Encoder {
 public:
  // Both structs are initialised before Start can fail, so the destructor may clear them
  // unconditionally.
  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  // The block refers to the dsp state and the dsp state to info, so info has to outlive both. The
  // flags skip whatever Start never reached.
  ~Encoder() {
    if (streamOpen) ogg_stream_clear(&stream);
    if (blockOpen) vorbis_block_clear(&block);
    if (dspOpen) vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // The library structs hold heap pointers and point at each other; a copy would free them twice.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;

  Status Start(int channels, int rate, float quality, std::uint32_t serial) {
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
      return Fail("the Vorbis encoder refuses this format or quality");
    }
    if (vorbis_analysis_init(&dsp, &info) != 0) {
      return Fail("the Vorbis encoder cannot start");
    }
    dspOpen = true;
    vorbis_block_init(&dsp, &block);
    blockOpen = true;
    // The mask keeps the serial non-negative as an int: 0x80000005 becomes 5, the same stream
    // number as a plain 5.
    ogg_stream_init(&stream, static_cast<int>(serial & 0x7FFFFFFF));
    streamOpen = true;

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    // A decoder needs the three headers in exactly this order, ahead of any audio.
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // The headers get pages of their own, so the audio starts on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) Append(page);
    return {};
  }

  // Feeds the clip in slices, so 2500 frames go in as 1024, 1024 and 452. It also ends the stream,
  // so it can run only once per encoder; an empty clip skips the loop and just ends it.
  void Write(const PcmClip& clip) {
    const std::size_t frames = clip.Frames();
    const auto channels = static_cast<std::size_t>(clip.channels);
    for (std::size_t at = 0; at < frames; at += FRAMES_PER_WRITE) {
      const std::size_t count = std::min<std::size_t>(FRAMES_PER_WRITE, frames - at);
      // The library owns this storage, one float array per channel, and may move it between
      // slices, so it is asked for anew each time.
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t c = 0; c < channels; ++c) {
          // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
          buffer[c][i] = static_cast<float>(clip.samples[(at + i) * channels + c]) / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      Drain();
    }
    // The end of the stream: the last page carries the exact length.
    vorbis_analysis_wrote(&dsp, 0);
    Drain();
  }

  std::vector<std::uint8_t> Take() { return std::move(bytes); }

 private:
  // The page points into the stream's own storage, which later calls reuse, so its bytes are
  // copied at once.
  void Append(const ogg_page& page) {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  }

  // Moves on whatever the encoder has ready. Pages come out only once they are full enough, so
  // packets may wait in the stream from one call to the next.
  void Drain() {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is asked for here because the bitrate manager hands the packets out below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        while (ogg_stream_pageout(&stream, &page) != 0) Append(page);
      }
    }
    // Whatever is left once the last packet is in goes out as the final page.
    ogg_page page;
    // True only after the packet marked as last has gone in, so calls between slices do not force
    // out short pages.
    if (ogg_stream_eos(&stream) != 0) {
      while (ogg_stream_flush(&stream, &page) != 0) Append(page);
    }
  }

  vorbis_info info{};
  vorbis_comment comment{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool dspOpen = false;
  bool blockOpen = false;
  bool streamOpen = false;
  std::vector<std::uint8_t> bytes;
};

// libvorbisfile reads through these callbacks from a span in memory.
struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Follows fread: only whole items are copied and counted. With 10 bytes left, a request for 5
// items of 4 bytes copies 8 and returns 2. The position never passes the end, so the subtraction
// cannot wrap.
std::size_t ReadMemory(void* into, std::size_t size, std::size_t count, void* source) {
  auto& reader = *static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (reader.bytes.size() - reader.position) / size);
  std::memcpy(into, reader.bytes.data() + reader.position, items * size);
  reader.position += items * size;
  return items;
}

// Follows fseek: with 100 bytes, SEEK_END and -20 land on 80. Landing exactly on the end is
// allowed, and a refused seek leaves the position alone.
int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto& reader = *static_cast<MemoryReader*>(source);
  const auto size = static_cast<ogg_int64_t>(reader.bytes.size());
  ogg_int64_t target = offset;
  if (whence == SEEK_CUR) target += static_cast<ogg_int64_t>(reader.position);
  if (whence == SEEK_END) target += size;
  if (target < 0 || target > size) return -1;
  reader.position = static_cast<std::size_t>(target);
  return 0;
}

long TellMemory(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->position); }

// An opened decoder; ov_clear must only run on one that ov_open_callbacks accepted.
struct VorbisFile {
  OggVorbis_File file{};
  bool open = false;
  VorbisFile() = default;
  ~VorbisFile() {
    if (open) ov_clear(&file);
  }
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;
};

}  // namespace

Result<std::vector<std::uint8_t>> EncodeOggVorbis(const PcmClip& clip, float quality, std::uint32_t serial) {
  if (clip.channels < 1 || clip.sampleRate <= 0) {
    return Fail("nothing to encode");
  }
  Encoder encoder;
  if (const Status started = encoder.Start(clip.channels, clip.sampleRate, quality, serial); !started)
    return Fail(started.Error());
  encoder.Write(clip);
  return encoder.Take();
}

Result<PcmClip> DecodeOggVorbis(std::span<const std::uint8_t> bytes) {
  // Declared before the decoder, so it is still alive when the decoder is cleared.
  MemoryReader reader{bytes};
  // The close callback is null because the span belongs to the caller.
  const ov_callbacks callbacks{&ReadMemory, &SeekMemory, nullptr, &TellMemory};
  VorbisFile decoder;
  if (ov_open_callbacks(&reader, &decoder.file, nullptr, 0, callbacks) != 0) {
    return Fail("not an Ogg Vorbis stream");
  }
  decoder.open = true;
  OggVorbis_File* const open = &decoder.file;
  // Chained streams may each have their own channel count and rate, while a clip holds just one of
  // each.
  if (ov_streams(open) != 1) {
    return Fail("more than one logical stream");
  }
  const vorbis_info* info = ov_info(open, -1);
  if (info == nullptr || info->channels < 1) {
    return Fail("no stream information");
  }
  PcmClip clip;
  clip.channels = info->channels;
  clip.sampleRate = static_cast<int>(info->rate);
  const ogg_int64_t total = ov_pcm_total(open, -1);
  if (total > 0) clip.samples.reserve(static_cast<std::size_t>(total) * static_cast<std::size_t>(clip.channels));
  char buffer[8192];
  for (;;) {
    int section = 0;
    // Asks for little-endian, two-byte, signed samples, which the loop below relies on. A read may
    // return less than the buffer holds; zero means the end.
    const long got = ov_read(open, buffer, sizeof buffer, 0, 2, 1, &section);
    if (got == 0) break;
    if (got < 0) {
      return Fail("damaged audio data");
    }
    for (long i = 0; i + 1 < got; i += 2) {
      const auto low = static_cast<std::uint8_t>(buffer[i]);
      const auto high = static_cast<std::uint8_t>(buffer[i + 1]);
      // The low byte comes first: 0x00, 0x80 join to 0x8000, which is -32768.
      clip.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
    }
  }
  return clip;
}

}  // namespace ovl::synth
