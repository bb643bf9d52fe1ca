// Tests for the pieces of the sound tool whose faults would not be heard until too late: the WAV
// and Ogg Vorbis encodings, loop folding and fades, and the check that guards every clip the
// build ships.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AudioBuffer.h"
#include "ClipCatalog.h"
#include "ClipCheck.h"
#include "Instruments.h"
#include "ListeningChecks.h"
#include "OggVorbis.h"
#include "PcmClip.h"
#include "SynthMath.h"

namespace ovl::synth {
namespace {

std::uint32_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void WriteU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Every clip the game loads has a recipe, and nothing is rendered that the game never loads.
TEST(ClipCatalogTest, RendersExactlyTheClipsTheGameLoads) {
  std::vector<std::string_view> loaded(ovl::sounds::PLAYERS.begin(), ovl::sounds::PLAYERS.end());
  loaded.insert(loaded.end(), ovl::sounds::PERFECT_HITS.begin(), ovl::sounds::PERFECT_HITS.end());
  std::vector<std::string_view> rendered;
  for (const ovl::synth::ClipRecipe& recipe : ovl::synth::ClipCatalog()) rendered.push_back(recipe.name);
  std::sort(loaded.begin(), loaded.end());
  std::sort(rendered.begin(), rendered.end());
  EXPECT_EQ(rendered, loaded);
}

TEST(PcmClipTest, EncodeThenDecodeGivesBackTheSamplesAndFormat) {
  AudioBuffer audio(4);
  audio.Add(0, 0.5f, -0.5f);
  audio.Add(1, 1.5f, -1.5f);  // beyond full scale: held at the limits
  audio.Add(2, 1.0f / 32767.0f, -0.4f / 32767.0f);
  const PcmClip pcm = ToPcm16(audio);
  const std::vector<std::int16_t> expected = {16384, -16384, 32767, -32768, 1, 0, 0, 0};
  EXPECT_EQ(pcm.samples, expected);

  const std::vector<std::uint8_t> bytes = EncodeWav(pcm);
  ASSERT_EQ(bytes.size(), 44u + 4u * 4u);
  EXPECT_EQ(ReadU32(bytes, 4), bytes.size() - 8);  // RIFF size
  EXPECT_EQ(ReadU32(bytes, 24), 44100u);           // sample rate
  EXPECT_EQ(ReadU32(bytes, 28), 44100u * 4u);      // byte rate
  EXPECT_EQ(ReadU32(bytes, 40), 16u);              // data size

  const auto decoded = DecodeWav(bytes);
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_EQ(decoded->channels, 2);
  EXPECT_EQ(decoded->sampleRate, 44100);
  EXPECT_EQ(decoded->samples, expected);
}

TEST(PcmClipTest, DecodeSkipsUnknownChunksAndRejectsDamagedFiles) {
  AudioBuffer audio(8);
  audio.Add(3, 0.25f, 0.25f);
  const std::vector<std::uint8_t> good = EncodeWav(ToPcm16(audio));

  // An extra chunk between format and data, odd-sized so its pad byte matters, must be skipped.
  std::vector<std::uint8_t> withList(good.begin(), good.begin() + 36);
  for (const char c : std::string("LIST")) withList.push_back(static_cast<std::uint8_t>(c));
  withList.insert(withList.end(), {3, 0, 0, 0, 'a', 'b', 'c', 0});
  withList.insert(withList.end(), good.begin() + 36, good.end());
  const auto decoded = DecodeWav(withList);
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_EQ(decoded->samples, ToPcm16(audio).samples);

  struct Damage {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> apply;
  };
  const std::vector<Damage> damages = {
      {"cut inside the header", [](auto& b) { b.resize(20); }},
      {"not RIFF", [](auto& b) { b[0] = 'X'; }},
      {"8-bit samples", [](auto& b) { b[34] = 8; }},
      {"not PCM", [](auto& b) { b[20] = 3; }},
      {"data longer than the file", [](auto& b) { WriteU32(b, 40, 1000); }},
      {"half a frame of data",
       [](auto& b) {
         WriteU32(b, 40, 30);
         b.resize(44 + 30);
       }},
      {"no data chunk", [](auto& b) { b.resize(36); }},
  };
  for (const Damage& d : damages) {
    std::vector<std::uint8_t> bytes = good;
    d.apply(bytes);
    const auto refused = DecodeWav(bytes);
    ASSERT_FALSE(refused) << d.what;
    EXPECT_FALSE(refused.Error().empty()) << d.what;
  }
}

// A stereo chord that loops on a whole number of cycles, left and right apart.
PcmClip ChordLoop(std::size_t frames) {
  AudioBuffer audio(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double x = TWO_PI * static_cast<double>(i) / static_cast<double>(frames);
    audio.Add(i, static_cast<float>(0.3 * std::sin(220.0 * x) + 0.1 * std::sin(330.0 * x)),
              static_cast<float>(0.3 * std::sin(277.0 * x)));
  }
  return ToPcm16(audio);
}

TEST(OggVorbisTest, RoundTripKeepsTheExactLengthFormatAndSound) {
  // An odd length, not a multiple of any block size: the encoder's padding must not show.
  const PcmClip original = ChordLoop(44100 + 333);
  const auto bytes = EncodeOggVorbis(original, 0.4f, 7);
  ASSERT_TRUE(bytes) << bytes.Error();
  EXPECT_LT(bytes->size(), original.samples.size() * 2 / 4) << "compressed at least four times";
  const auto again = EncodeOggVorbis(original, 0.4f, 7);
  ASSERT_TRUE(again) << again.Error();
  EXPECT_EQ(*again, *bytes) << "the same clip gives the same bytes";

  const auto decoded = DecodeOggVorbis(*bytes);
  ASSERT_TRUE(decoded) << decoded.Error();
  EXPECT_EQ(decoded->channels, 2);
  EXPECT_EQ(decoded->sampleRate, 44100);
  ASSERT_EQ(decoded->Frames(), original.Frames());
  double worst = 0.0;
  double rightPower = 0.0;
  for (std::size_t i = 0; i < decoded->samples.size(); ++i) {
    worst = std::max(worst, std::abs(decoded->samples[i] - original.samples[i]) / 32768.0);
    if (i % 2 == 1) rightPower += std::pow(decoded->samples[i] / 32768.0, 2.0);
  }
  EXPECT_LT(worst, 0.02) << "coding error within -34 dBFS";
  EXPECT_NEAR(std::sqrt(rightPower / static_cast<double>(decoded->Frames())), 0.3 / std::sqrt(2.0), 0.01)
      << "the right channel keeps its own tone";
}

TEST(OggVorbisTest, DecodeRejectsWhatIsNotAWholeStream) {
  const auto bytes = EncodeOggVorbis(ChordLoop(8820), 0.4f, 7);
  ASSERT_TRUE(bytes) << bytes.Error();
  const std::vector<std::uint8_t> wav = EncodeWav(ChordLoop(100));
  const std::vector<std::uint8_t> headersOnly(bytes->begin(), bytes->begin() + 58);
  for (const auto& [what, input] : std::vector<std::pair<const char*, std::vector<std::uint8_t>>>{
           {"nothing", {}}, {"a WAV file", wav}, {"only the first page", headersOnly}}) {
    const auto refused = DecodeOggVorbis(input);
    ASSERT_FALSE(refused) << what;
    EXPECT_FALSE(refused.Error().empty()) << what;
  }
}

TEST(AudioBufferTest, FoldIntoAddsEveryWrapOfTheTailOntoTheStart) {
  AudioBuffer audio(10);
  for (std::size_t i = 0; i < 10; ++i) audio.Add(i, static_cast<float>(i + 1), -static_cast<float>(i + 1));
  audio.FoldInto(4);
  ASSERT_EQ(audio.Frames(), 4u);
  const std::vector<float> expected = {1 + 5 + 9, 2 + 6 + 10, 3 + 7, 4 + 8};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(audio.Left()[i], expected[i]);
    EXPECT_EQ(audio.Right()[i], -expected[i]);
  }
}

TEST(AudioBufferTest, FadeOutAtFallsSmoothlyToExactSilence) {
  AudioBuffer audio(100);
  for (std::size_t i = 0; i < 100; ++i) audio.Add(i, 1.0f, 1.0f);
  audio.FadeOutAt(80, 20);
  EXPECT_EQ(audio.Left()[59], 1.0f);
  EXPECT_EQ(audio.Left()[79], 0.0f);
  for (std::size_t i = 80; i < 100; ++i) EXPECT_EQ(audio.Right()[i], 0.0f) << i;
  for (std::size_t i = 60; i < 80; ++i) EXPECT_LE(audio.Left()[i], audio.Left()[i - 1]) << i;
  // No big step anywhere in the fade: it must not click either.
  for (std::size_t i = 60; i < 80; ++i) EXPECT_LT(audio.Left()[i - 1] - audio.Left()[i], 0.1f) << i;
}

// Synthetic clips for the check: a windowed tone burst, a tick, and a tone loop.
PcmClip Burst(std::size_t frames, double peak) {
  AudioBuffer audio(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double window = std::sin(PI * static_cast<double>(i) / static_cast<double>(frames - 1));
    const auto s = static_cast<float>(peak * window * window *
                                      std::sin(TWO_PI * 440.0 * static_cast<double>(i) / SAMPLE_RATE));
    audio.Add(i, s, s);
  }
  return ToPcm16(audio);
}

PcmClip Tick(std::size_t frames) {
  PcmClip clip = Burst(2000, 0.7);
  clip.samples.resize(frames * 2, 0);
  return clip;
}

PcmClip ToneLoop(std::size_t frames, double cycles, double peak) {
  AudioBuffer audio(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const auto s = static_cast<float>(
        peak * std::sin(TWO_PI * cycles * static_cast<double>(i) / static_cast<double>(frames)));
    audio.Add(i, s, s);
  }
  return ToPcm16(audio);
}

PcmClip ToneBurst(double hz) {
  AudioBuffer audio(8820);
  for (std::size_t i = 0; i < audio.Frames(); ++i) {
    const double window = std::sin(PI * static_cast<double>(i) / static_cast<double>(audio.Frames() - 1));
    const auto s = static_cast<float>(0.5 * window * std::sin(TWO_PI * hz * static_cast<double>(i) / SAMPLE_RATE));
    audio.Add(i, s, s);
  }
  return ToPcm16(audio);
}

TEST(ClipCheckTest, WellMadeClipsOfEachKindPass) {
  EXPECT_EQ(CheckClip(Burst(4410, 0.7), {ClipKind::Effect}), "");
  EXPECT_EQ(CheckClip(Burst(4410, 0.7), {ClipKind::Effect, 0, 0.0, -30.0}), "");
  EXPECT_EQ(CheckClip(Tick(30694), {ClipKind::TickLoop, 30694}), "");
  EXPECT_EQ(CheckClip(ToneLoop(44100, 220.0, 0.5), {ClipKind::MusicLoop}), "");
  EXPECT_EQ(CheckClip(ToneLoop(44100, 220.0, 0.5), {ClipKind::MusicLoop, 0, 1.0}), "");
}

TEST(ClipCheckTest, HighBandMeasuresWhatLiesAboveEightKilohertz) {
  EXPECT_LT(MeasureLevels(ToneBurst(1000.0)).highBandDb, -60.0);
  EXPECT_LT(MeasureLevels(ToneBurst(4000.0)).highBandDb, -20.0);
  EXPECT_GT(MeasureLevels(ToneBurst(12000.0)).highBandDb, -3.0);
  EXPECT_GT(MeasureLevels(ToneBurst(12000.0)).highBandDb, MeasureLevels(ToneBurst(9000.0)).highBandDb - 0.01);
}

// The hats tick all through a game: most of their energy must stay below the sizzle band.
TEST(InstrumentTest, HatIsSoftAtTheTop) {
  AudioBuffer audio(SecondsToFrames(0.5));
  PlayHat(audio, Note{0.01, 0.0, 0.04, 0.8f, 0.0f});
  const ClipLevels levels = MeasureLevels(ToPcm16(audio));
  EXPECT_GT(levels.peakDb, -20.0) << "the hat must still be heard";
  EXPECT_LT(levels.highBandDb, -6.0);
}

// The snare plays twice a bar all game long: next to nothing of it may lie in the top octaves.
TEST(InstrumentTest, SnareIsSoftAtTheTop) {
  AudioBuffer audio(SecondsToFrames(0.6));
  PlaySnare(audio, Note{0.01, 0.0, 0.0, 0.8f, 0.0f});
  const PcmClip clip = ToPcm16(audio);
  EXPECT_GT(MeasureLevels(clip).peakDb, -20.0) << "the snare must still be heard";
  EXPECT_LT(BandShareDb(clip, 8000.0), -30.0);
  EXPECT_LT(BandShareDb(clip, 16000.0), -60.0) << "no wash up to the top of hearing";
}

// A loop of `bars` bars of one second each, bar b a sine of `hz(b)` at a steady level (the
// frequencies chosen so each fits a whole number of cycles in a bar: the bars join smoothly).
PcmClip BarsLoop(std::size_t bars, const std::function<double(std::size_t)>& hz) {
  AudioBuffer audio(bars * SAMPLE_RATE);
  for (std::size_t b = 0; b < bars; ++b) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(SAMPLE_RATE); ++i) {
      const auto s = static_cast<float>(0.4 * std::sin(TWO_PI * hz(b) * static_cast<double>(i) / SAMPLE_RATE));
      audio.Add(b * SAMPLE_RATE + i, s, s);
    }
  }
  return ToPcm16(audio);
}

TEST(ClipCheckTest, RepetitionFindsTheStretchesThatSoundAlike) {
  // Twelve bars, every one a different tone: nothing repeats.
  const Repetition distinct = MeasureRepetition(BarsLoop(12, [](std::size_t b) { return 200.0 + 37.0 * b; }), 2.0, 1.0, 4.0);
  EXPECT_LT(distinct.halves, 0.05);
  EXPECT_LT(distinct.head, 0.05);
  EXPECT_LT(distinct.whole, 0.05);
  // The same four bars three times over: every stretch has its twin.
  const Repetition looped = MeasureRepetition(BarsLoop(12, [](std::size_t b) { return 200.0 + 37.0 * (b % 4); }), 2.0, 1.0, 4.0);
  EXPECT_GT(looped.head, 0.99);
  EXPECT_GT(looped.whole, 0.99);
  // Distinct bars, except that the last two repeat bars 6 and 7: the head (bars 0 to 3) has no
  // twin, the loop as a whole has one, and the halves (0-5 against 6-11) share nothing in place.
  const Repetition tail =
      MeasureRepetition(BarsLoop(12, [](std::size_t b) { return 200.0 + 37.0 * (b >= 10 ? b - 4 : b); }), 2.0, 1.0, 4.0);
  EXPECT_LT(tail.head, 0.05);
  EXPECT_GT(tail.whole, 0.99);
  EXPECT_LT(tail.halves, 0.05);
  // Above a highpass, a low tone that every bar shares no longer makes the bars alike.
  AudioBuffer shared(12 * SAMPLE_RATE);
  const PcmClip melody = BarsLoop(12, [](std::size_t b) { return 600.0 + 53.0 * b; });
  for (std::size_t i = 0; i < shared.Frames(); ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const auto s = static_cast<float>(0.5 * std::sin(TWO_PI * 50.0 * t) + melody.samples[2 * i] / 32768.0);
    shared.Add(i, s, s);
  }
  const PcmClip withBass = ToPcm16(shared);
  EXPECT_GT(MeasureRepetition(withBass, 2.0, 1.0, 4.0).whole, 0.5);
  EXPECT_LT(MeasureRepetition(withBass, 2.0, 1.0, 4.0, 250.0).whole, 0.1);
}

TEST(ClipCheckTest, PitchClassesPlaceATuneInOrOutOfAKey) {
  const auto tone = [](double midi) { return BarsLoop(2, [=](std::size_t) { return NoteHz(midi); }); };
  const std::array<double, 12> a = PitchClassShares(tone(69.0));  // A4
  EXPECT_GT(a[9], 0.8);
  EXPECT_GT(PitchClassShares(tone(57.0))[9], 0.8) << "A3 is an A too";
  // D major's seven notes, D strongest and C# weakest, as the key's profile.
  std::array<double, 12> dMajor{};
  const int scale[] = {2, 4, 6, 7, 9, 11, 1};
  for (int k = 0; k < 7; ++k) dMajor[static_cast<std::size_t>(scale[k])] = 1.0 - 0.1 * k;
  EXPECT_LT(OffKeyShare(PitchClassShares(tone(66.0)), dMajor), 0.1) << "F# is in D major";
  EXPECT_GT(OffKeyShare(PitchClassShares(tone(72.0)), dMajor), 0.8) << "C is not";
}

TEST(ClipCheckTest, CatchesEachFaultTheGameWouldSufferFrom) {
  struct Case {
    const char* what;
    PcmClip clip;
    ClipLimits limits;
    const char* expected;  // part of the reported problem
  };
  PcmClip clipped = Burst(4410, 1.2);
  PcmClip mono = Burst(4410, 0.7);
  mono.channels = 1;
  PcmClip abruptEnd = Burst(4410, 0.7);
  abruptEnd.samples.resize(2 * 2205 + 40);  // cut off mid-tone
  PcmClip clickStart = Burst(4410, 0.7);
  clickStart.samples[0] = clickStart.samples[1] = 8000;
  PcmClip ringingTick = Tick(30694);
  ringingTick.samples[ringingTick.samples.size() - 200] = 1;  // one step of noise near the loop point
  const ClipLimits effect{ClipKind::Effect};
  const ClipLimits tick{ClipKind::TickLoop, 30694};
  const ClipLimits loop{ClipKind::MusicLoop};
  const std::vector<Case> cases = {
      {"silence", Burst(4410, 0.0), effect, "silent"},
      {"barely audible", Burst(4410, 0.05), effect, "silent"},
      {"clipped", clipped, effect, "clipping"},
      {"mono", mono, effect, "stereo"},
      {"starts on a step", clickStart, effect, "starts with a click"},
      {"cut off", abruptEnd, effect, "ends abruptly"},
      {"sizzling", ToneBurst(11000.0), {ClipKind::Effect, 0, 0.0, -30.0}, "harsh"},
      {"tick of the wrong period", Tick(30693), tick, "frames long"},
      {"tick still sounding at the loop", ringingTick, tick, "not silent"},
      {"loop shorter than it must last", ToneLoop(44100, 220.0, 0.5), {ClipKind::MusicLoop, 0, 1.5}, "shorter"},
      {"loop jumping at the join", ToneLoop(44100, 220.25, 0.5), loop, "jumps"},
      // Matching values but a reversed slope: small step, yet a kink the ear hears.
      {"loop kinked at the join", ToneLoop(44100, 2.5, 0.5), loop, "clicks at the loop join"},
  };
  for (const Case& c : cases) {
    const std::string problem = CheckClip(c.clip, c.limits);
    EXPECT_NE(problem.find(c.expected), std::string::npos) << c.what << ": got \"" << problem << "\"";
  }
}

// A lossy copy of a loop: its coding error may differ between the two ends only a little.
TEST(ClipCheckTest, ALossyLoopIsJudgedByHowItsCodingErrorMeetsAtTheJoin) {
  const PcmClip original = ToneLoop(44100, 220.0, 0.5);
  const ClipLimits loop{ClipKind::MusicLoop};
  // An error that drifts smoothly from 0 at the start to `end` at the end of the loop.
  const auto drifted = [&](double end) {
    PcmClip copy = original;
    for (std::size_t i = 0; i < copy.Frames(); ++i) {
      const auto offset = static_cast<int>(std::lround(end * 32768.0 * static_cast<double>(i) /
                                                       static_cast<double>(copy.Frames() - 1)));
      for (int c = 0; c < 2; ++c) copy.samples[2 * i + static_cast<std::size_t>(c)] += static_cast<std::int16_t>(offset);
    }
    return copy;
  };
  EXPECT_EQ(CheckClip(original, loop, &original), "");
  EXPECT_EQ(CheckClip(drifted(0.005), loop, &original), "");
  EXPECT_NE(CheckClip(drifted(0.015), loop, &original).find("coding error jumps"), std::string::npos);
  PcmClip shorter = original;
  shorter.samples.resize(shorter.samples.size() - 2);
  EXPECT_NE(CheckClip(shorter, loop, &original).find("made from"), std::string::npos);
}

}  // namespace
}  // namespace ovl::synth
