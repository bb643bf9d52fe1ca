#include "ClipCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Svf.h"
#include "SynthMath.h"

namespace ovl::synth {

namespace {

constexpr int REQUIRED_CHANNELS = 2;
// Quieter than this at its loudest and a clip is as good as silent in the game.
constexpr double MIN_PEAK_DB = -20.0;
constexpr double MIN_RMS_DB = -50.0;
// Effects aim at -3 dBFS and music at -6; anything near full scale means something went wrong.
constexpr double MAX_PEAK_DB = -1.0;
// A one-shot's first and last samples (full scale = 1): above this the jump from silence clicks.
constexpr double EDGE_MAX = 0.003;
// How much of the tick's period, at its end, must be digital silence.
constexpr double TICK_SILENT_TAIL_SECONDS = 0.1;
// The step from a loop's last frame to its first, full scale = 1.
constexpr double JOIN_MAX_STEP = 0.02;
// The join may be no rougher (largest second difference) than the music just around it.
constexpr std::size_t JOIN_NEIGHBOURHOOD = 2048;
constexpr double JOIN_ROUGHNESS_FACTOR = 1.5;
constexpr double ONE_STEP = 1.0 / 32768.0;
// A compressed loop's end and start are coded apart, so their errors differ and the join steps
// by the difference. Up to this much (-40 dBFS, half the step a clean join may take, and buried
// under music some 20 dB louder) is let through.
constexpr double CODING_SEAM_MAX = 0.01;

double Sample(const PcmClip& clip, std::size_t frame, int channel) {
  return clip.samples[frame * static_cast<std::size_t>(clip.channels) + static_cast<std::size_t>(channel)] /
         32768.0;
}

std::string Format(const char* pattern, double a, double b = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

std::string CheckEdges(const PcmClip& clip) {
  const std::size_t last = clip.Frames() - 1;
  for (int c = 0; c < clip.channels; ++c) {
    if (std::abs(Sample(clip, 0, c)) > EDGE_MAX) {
      return Format("starts with a click (first sample %.4f of full scale)", std::abs(Sample(clip, 0, c)));
    }
    if (std::abs(Sample(clip, last, c)) > EDGE_MAX) {
      return Format("ends abruptly (last sample %.4f of full scale)", std::abs(Sample(clip, last, c)));
    }
  }
  return {};
}

std::string CheckSilentTail(const PcmClip& clip) {
  const std::size_t tail = std::min(clip.Frames(), SecondsToFrames(TICK_SILENT_TAIL_SECONDS));
  const std::size_t from = (clip.Frames() - tail) * static_cast<std::size_t>(clip.channels);
  const bool silent = std::all_of(clip.samples.begin() + static_cast<std::ptrdiff_t>(from),
                                  clip.samples.end(), [](std::int16_t s) { return s == 0; });
  if (silent) return {};
  return Format("is not silent for its last %.2f s, so its loop point would be heard",
                TICK_SILENT_TAIL_SECONDS);
}

// Second difference around frame n of the looped signal: how sharply it bends there.
double Bend(const PcmClip& clip, std::size_t n, int channel) {
  const std::size_t frames = clip.Frames();
  const double before = Sample(clip, (n + frames - 1) % frames, channel);
  const double after = Sample(clip, (n + 1) % frames, channel);
  return std::abs(after - 2.0 * Sample(clip, n, channel) + before);
}

std::string CheckJoin(const PcmClip& clip, const PcmClip* madeFrom) {
  const std::size_t frames = clip.Frames();
  if (frames < 4 * JOIN_NEIGHBOURHOOD) return "is too short to loop";
  for (int c = 0; c < clip.channels; ++c) {
    const double step = std::abs(Sample(clip, 0, c) - Sample(clip, frames - 1, c));
    if (step > JOIN_MAX_STEP) return Format("jumps by %.4f of full scale at the loop join", step);
    if (madeFrom != nullptr) {
      // A lossy copy: the original's join was held to the rule below. The copy's coding error
      // is smooth within each end but not the same at both, so the join adds that difference.
      const double errorAtStart = Sample(clip, 0, c) - Sample(*madeFrom, 0, c);
      const double errorAtEnd = Sample(clip, frames - 1, c) - Sample(*madeFrom, frames - 1, c);
      const double seam = std::abs(errorAtStart - errorAtEnd);
      if (seam > CODING_SEAM_MAX) {
        return Format("clicks at the loop join: its coding error jumps by %.4f of full scale there", seam);
      }
      continue;
    }
    const double joinBend = std::max(Bend(clip, frames - 1, c), Bend(clip, 0, c));
    double around = 0.0;
    for (std::size_t k = 1; k <= JOIN_NEIGHBOURHOOD; ++k) {
      around = std::max({around, Bend(clip, k, c), Bend(clip, frames - 1 - k, c)});
    }
    if (joinBend > JOIN_ROUGHNESS_FACTOR * around + 2.0 * ONE_STEP) {
      return Format("clicks at the loop join (bend %.4f against %.4f around it)", joinBend, around);
    }
  }
  return {};
}

}  // namespace

ClipLevels MeasureLevels(const PcmClip& clip) {
  ClipLevels levels;
  if (clip.samples.empty() || clip.channels < 1) return levels;
  double peak = 0.0;
  double power = 0.0;
  for (const std::int16_t s : clip.samples) {
    const double x = s / 32768.0;
    peak = std::max(peak, std::abs(x));
    power += x * x;
  }
  levels.peakDb = GainToDb(peak);
  levels.rmsDb = GainToDb(std::sqrt(power / static_cast<double>(clip.samples.size())));

  // The high band of the channels' mid signal, through two flat highpass stages (24 dB per
  // octave): a quarter of the power at HIGH_BAND_HZ itself, next to none an octave below.
  Svf first;
  Svf second;
  first.SetCutoff(HIGH_BAND_HZ, 0.707);
  second.SetCutoff(HIGH_BAND_HZ, 0.707);
  double whole = 0.0;
  double high = 0.0;
  for (std::size_t frame = 0; frame < clip.Frames(); ++frame) {
    double mid = 0.0;
    for (int c = 0; c < clip.channels; ++c) mid += Sample(clip, frame, c);
    mid /= clip.channels;
    const double top = second.Highpass(first.Highpass(static_cast<float>(mid)));
    whole += mid * mid;
    high += top * top;
  }
  if (whole > 0.0 && high > 0.0) levels.highBandDb = 10.0 * std::log10(high / whole);
  return levels;
}

std::string CheckClip(const PcmClip& clip, const ClipLimits& limits, const PcmClip* madeFrom) {
  if (clip.channels != REQUIRED_CHANNELS || clip.sampleRate != SAMPLE_RATE) {
    return Format("is %.0f channel(s) at %.0f Hz, not stereo at 44100 Hz", clip.channels, clip.sampleRate);
  }
  if (clip.Frames() == 0) return "is empty";
  if (madeFrom != nullptr && (madeFrom->Frames() != clip.Frames() || madeFrom->channels != clip.channels)) {
    return Format("is %.0f frames long, not the %.0f it was made from", static_cast<double>(clip.Frames()),
                  static_cast<double>(madeFrom->Frames()));
  }
  if (limits.exactFrames != 0 && clip.Frames() != limits.exactFrames) {
    return Format("is %.0f frames long, not %.0f", static_cast<double>(clip.Frames()),
                  static_cast<double>(limits.exactFrames));
  }
  if (clip.Seconds() < limits.minSeconds) {
    return Format("lasts %.1f s, shorter than the %.0f s it must last", clip.Seconds(), limits.minSeconds);
  }
  const ClipLevels levels = MeasureLevels(clip);
  if (levels.peakDb > MAX_PEAK_DB) {
    return Format("peaks at %.2f dBFS: clipping or no headroom", levels.peakDb);
  }
  if (levels.peakDb < MIN_PEAK_DB || levels.rmsDb < MIN_RMS_DB) {
    return Format("is nearly silent (peak %.1f dBFS, rms %.1f dBFS)", levels.peakDb, levels.rmsDb);
  }
  if (limits.maxHighBandDb < 0.0 && levels.highBandDb > limits.maxHighBandDb) {
    return Format("is harsh: %.1f dB of its energy lies above 8 kHz, more than %.1f dB", levels.highBandDb,
                  limits.maxHighBandDb);
  }
  switch (limits.kind) {
    case ClipKind::Effect:
      return CheckEdges(clip);
    case ClipKind::TickLoop: {
      std::string problem = CheckEdges(clip);
      return problem.empty() ? CheckSilentTail(clip) : problem;
    }
    case ClipKind::MusicLoop:
      return CheckJoin(clip, madeFrom);
  }
  return {};
}

}  // namespace ovl::synth
