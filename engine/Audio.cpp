#include "engine/Audio.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/Engine.h"

namespace ovl {

double WavLengthSeconds(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0.0;
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0.0;
  std::uint32_t byteRate = 0;
  for (;;) {
    char id[4];
    std::uint32_t size = 0;
    if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return 0.0;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      std::vector<char> fmt(size);
      if (size < 16 || !in.read(fmt.data(), size)) return 0.0;
      std::memcpy(&byteRate, fmt.data() + 8, 4);
    } else if (std::memcmp(id, "data", 4) == 0) {
      return byteRate > 0 ? static_cast<double>(size) / byteRate : 0.0;
    } else {
      in.seekg(size + (size & 1u), std::ios::cur);
    }
  }
}

namespace {

constexpr std::array<const char*, 2> CLIP_EXTENSIONS = {".ogg", ".wav"};

std::uint32_t LittleEndian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::filesystem::path FindClipFile(const std::filesystem::path& assetsRoot, std::string_view resourcePath) {
  for (const char* extension : CLIP_EXTENSIONS) {
    std::filesystem::path file = assetsRoot / (std::string(resourcePath) + extension);
    std::error_code code;
    if (std::filesystem::is_regular_file(file, code)) return file;
  }
  return {};
}

namespace {
// Reads a file's small pieces where they are, without a buffer: a walk over an Ogg file's page
// headers then reads about 300 bytes a page, not the buffer's 8 KiB at every seek (start-up
// walks the music this way).
class PieceReader {
 public:
  explicit PieceReader(const std::filesystem::path& file) : f(std::fopen(file.c_str(), "rb")) {
    if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  }
  ~PieceReader() {
    if (f != nullptr) std::fclose(f);
  }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  explicit operator bool() const { return f != nullptr; }
  bool Read(unsigned char* into, std::size_t count) { return std::fread(into, 1, count, f) == count; }
  bool Skip(std::size_t count) { return std::fseek(f, static_cast<long>(count), SEEK_CUR) == 0; }
  bool Rewind() { return std::fseek(f, 0, SEEK_SET) == 0; }
  long Size() {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    return std::fseek(f, here, SEEK_SET) == 0 ? size : -1;
  }
  bool ReadAt(long offset, unsigned char* into, std::size_t count) {
    return std::fseek(f, offset, SEEK_SET) == 0 && Read(into, count);
  }

 private:
  std::FILE* f;
};

// A long stream's last granule position, from its last pages alone: the tail is walked page by
// page from an "OggS" in it to the file's very end, each page whole and of the first page's
// stream, and the walk starts again from the next "OggS" when one turns out to be a part of a
// page's body. -1 when no walk reaches the end (then the whole file is walked).
constexpr std::size_t OGG_TAIL_BYTES = 64 * 1024;

std::int64_t LastGranuleFromTail(const unsigned char* tail, std::size_t n, std::uint32_t serial) {
  for (std::size_t start = 0; start + 27 <= n; ++start) {
    if (std::memcmp(tail + start, "OggS", 4) != 0) continue;
    std::int64_t last = -1;
    std::size_t at = start;
    bool whole = true;
    while (at < n) {
      if (at + 27 > n || std::memcmp(tail + at, "OggS", 4) != 0 || tail[at + 4] != 0 || at + 27 + tail[at + 26] > n) {
        whole = false;
        break;
      }
      std::size_t body = 0;
      for (int i = 0; i < tail[at + 26]; ++i) body += tail[at + 27 + i];
      const std::size_t next = at + 27 + tail[at + 26] + body;
      if (next > n) {
        whole = false;
        break;
      }
      if (LittleEndian(tail + at + 14, 4) == serial) {
        const std::int64_t granule = static_cast<std::int64_t>(LittleEndian(tail + at + 6, 4)) |
                                     (static_cast<std::int64_t>(LittleEndian(tail + at + 10, 4)) << 32);
        if (granule >= 0) last = granule;
      }
      at = next;
    }
    if (whole && last > 0) return last;
  }
  return -1;
}

}  // namespace

double OggVorbisLengthSeconds(const std::filesystem::path& file) {
  PieceReader in(file);
  if (!in) return 0.0;
  // A long stream (the music) is measured off its first page and its last 64 KiB: a few reads
  // instead of two for every page. Only the length is read this way; the mixer decodes the rest.
  {
    unsigned char header[27 + 255 + 16];
    if (in.Read(header, 27) && std::memcmp(header, "OggS", 4) == 0 && header[4] == 0 &&
        in.Read(header + 27, header[26] + 16u)) {
      const unsigned char* id = header + 27 + header[26];
      std::size_t body = 0;
      for (int i = 0; i < header[26]; ++i) body += header[27 + i];
      const long firstEnd = 27 + header[26] + static_cast<long>(body);
      const long size = in.Size();
      if (body >= 16 && id[0] == 1 && std::memcmp(id + 1, "vorbis", 6) == 0 && size > 0 &&
          size - firstEnd > static_cast<long>(OGG_TAIL_BYTES)) {
        const std::uint32_t rate = LittleEndian(id + 12, 4);
        std::vector<unsigned char> tail(OGG_TAIL_BYTES);
        const std::int64_t last = in.ReadAt(size - static_cast<long>(OGG_TAIL_BYTES), tail.data(), tail.size())
                                      ? LastGranuleFromTail(tail.data(), tail.size(), LittleEndian(header + 14, 4))
                                      : -1;
        if (rate > 0 && last > 0) return static_cast<double>(last) / rate;
      }
    }
    if (!in.Rewind()) return 0.0;  // and the whole file is walked
  }
  // Ogg pages: a 27-byte header ("OggS", version, flags, granule position, serial, sequence,
  // checksum, segment count), the segment sizes, then the body. The first page's body is the
  // Vorbis identification header; the last page's granule position is the length in frames.
  std::uint32_t rate = 0;
  std::uint32_t serial = 0;
  std::int64_t lastGranule = -1;
  for (bool first = true;; first = false) {
    unsigned char header[27];
    if (!in.Read(header, sizeof header)) break;
    if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) return 0.0;
    unsigned char segments[255];
    if (!in.Read(segments, header[26])) return 0.0;
    std::size_t body = 0;
    for (int i = 0; i < header[26]; ++i) body += segments[i];
    const std::uint32_t pageSerial = LittleEndian(header + 14, 4);
    if (first) {
      unsigned char id[16];
      if (body < sizeof id || !in.Read(id, sizeof id)) return 0.0;
      if (id[0] != 1 || std::memcmp(id + 1, "vorbis", 6) != 0) return 0.0;
      rate = LittleEndian(id + 12, 4);
      serial = pageSerial;
      body -= sizeof id;
    }
    if (pageSerial == serial) {
      const std::int64_t granule = static_cast<std::int64_t>(LittleEndian(header + 6, 4)) |
                                   (static_cast<std::int64_t>(LittleEndian(header + 10, 4)) << 32);
      if (granule >= 0) lastGranule = granule;  // -1: no packet ends on this page
    }
    if (!in.Skip(body)) return 0.0;
  }
  if (rate == 0 || lastGranule <= 0) return 0.0;
  return static_cast<double>(lastGranule) / rate;
}

double ClipLengthSeconds(const std::filesystem::path& file) {
  return file.extension() == ".ogg" ? OggVorbisLengthSeconds(file) : WavLengthSeconds(file);
}

SilentAudioDevice::SilentAudioDevice(std::filesystem::path assetsRoot) : root(std::move(assetsRoot)) {}

std::shared_ptr<AudioClip> SilentAudioDevice::LoadClip(std::string_view resourcePath) {
  const std::filesystem::path file = FindClipFile(root, resourcePath);
  const double length = file.empty() ? 0.0 : ClipLengthSeconds(file);
  if (length <= 0.0) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->resourcePath = std::string(resourcePath);
  clip->lengthSeconds = length;
  return clip;
}

int SilentAudioDevice::CreateVoice() {
  voices.emplace_back();
  return static_cast<int>(voices.size()) - 1;
}

void SilentAudioDevice::Record(const char* action, int voice) {
  const std::string& clip = voices[static_cast<std::size_t>(voice)].clip;
  auto known = std::find(clipNames.begin(), clipNames.end(), clip);
  if (known == clipNames.end()) known = clipNames.insert(clipNames.end(), clip);
  requests.Add({action, static_cast<std::uint32_t>(known - clipNames.begin())});
}

const std::vector<std::string>& SilentAudioDevice::Requests() const {
  if (requestTextAt != requests.Added() || requestText.size() != requests.Size()) {
    requestText.clear();
    requests.ForEach([&](const Request& r) { requestText.push_back(std::string(r.action) + " " + clipNames[r.clip]); });
    requestTextAt = requests.Added();
  }
  return requestText;
}

void SilentAudioDevice::Play(int voice, const AudioClip& clip, bool loop, float) {
  if (voice < 0 || voice >= static_cast<int>(voices.size())) return;
  Voice& v = voices[voice];
  v.playing = true;
  v.loop = loop;
  v.startedAt = Engine::Current().time.time;
  v.length = clip.lengthSeconds;
  v.clip.assign(clip.resourcePath);  // a voice plays the same few clips: its text's storage is kept
  Record("play", voice);
}

// A paused player is not playing, and playing it again starts it from the beginning.
void SilentAudioDevice::Pause(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices.size())) return;
  voices[voice].playing = false;
  Record("pause", voice);
}

void SilentAudioDevice::Stop(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices.size())) return;
  voices[voice].playing = false;
  Record("stop", voice);
}

bool SilentAudioDevice::IsPlaying(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices.size())) return false;
  const Voice& v = voices[voice];
  if (!v.playing) return false;
  // A one-shot is over once game time has run past its length.
  return v.loop || Engine::Current().time.time < v.startedAt + v.length;
}

void SilentAudioDevice::SetVolume(int, float) {}

void AudioSource::Awake() {
  Engine& engine = Engine::Current();
  if (engine.audio) voice = engine.audio->CreateVoice();
}

void AudioSource::Play() {
  Engine& engine = Engine::Current();
  // A player without a clip plays silence: nothing to ask the device for.
  if (!engine.audio || !clip || voice < 0) return;
  engine.audio->Play(voice, *clip, loop, volume);
}

void AudioSource::Pause() {
  Engine& engine = Engine::Current();
  if (engine.audio && voice >= 0) engine.audio->Pause(voice);
}

void AudioSource::Stop() {
  Engine& engine = Engine::Current();
  if (engine.audio && voice >= 0) engine.audio->Stop(voice);
}

bool AudioSource::IsPlaying() const {
  Engine& engine = Engine::Current();
  return engine.audio && voice >= 0 && clip && engine.audio->IsPlaying(voice);
}

void AudioSource::SetVolume(float value) {
  volume = value;
  Engine& engine = Engine::Current();
  if (engine.audio && voice >= 0) engine.audio->SetVolume(voice, value);
}

}  // namespace ovl
