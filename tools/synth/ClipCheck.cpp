#include "ClipCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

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

// The channels' mid signal, averaged over blocks of `factor` frames: a coarse lowpass that keeps
// what the ear follows in a tune and makes the long comparisons cheap.
// With `highpassHz` above 0, two flat highpass stages take out what lies below it first.
std::vector<double> MidSignal(const PcmClip& clip, std::size_t factor, double highpassHz = 0.0) {
  Svf first;
  Svf second;
  if (highpassHz > 0.0) {
    first.SetCutoff(highpassHz, 0.707);
    second.SetCutoff(highpassHz, 0.707);
  }
  std::vector<double> out(clip.Frames() / factor, 0.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double sum = 0.0;
    for (std::size_t k = 0; k < factor; ++k) {
      double mid = 0.0;
      for (int c = 0; c < clip.channels; ++c) mid += Sample(clip, i * factor + k, c);
      mid /= clip.channels;
      sum += highpassHz > 0.0 ? second.Highpass(first.Highpass(static_cast<float>(mid))) : mid;
    }
    out[i] = sum / static_cast<double>(factor);
  }
  return out;
}

// Normalised correlation of `length` samples of `x` from `a` and from `b`, wrapping round.
double Correlation(const std::vector<double>& x, std::size_t a, std::size_t b, std::size_t length) {
  const std::size_t n = x.size();
  double xy = 0.0;
  double xx = 0.0;
  double yy = 0.0;
  for (std::size_t i = 0; i < length; ++i) {
    const double p = x[(a + i) % n];
    const double q = x[(b + i) % n];
    xy += p * q;
    xx += p * p;
    yy += q * q;
  }
  return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

}  // namespace

double BandShareDb(const PcmClip& clip, double fromHz) {
  Svf first;
  Svf second;
  first.SetCutoff(fromHz, 0.707);
  second.SetCutoff(fromHz, 0.707);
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
  return whole > 0.0 && high > 0.0 ? 10.0 * std::log10(high / whole) : -200.0;
}

Repetition MeasureRepetition(const PcmClip& clip, double windowSeconds, double hopSeconds, double headSeconds,
                             double highpassHz) {
  constexpr std::size_t FACTOR = 4;
  Repetition r;
  if (clip.channels < 1 || clip.sampleRate <= 0) return r;
  const std::vector<double> mid = MidSignal(clip, FACTOR, highpassHz);
  const double rate = static_cast<double>(clip.sampleRate) / FACTOR;
  const std::size_t n = mid.size();
  if (n < 4) return r;
  r.halves = Correlation(mid, 0, n / 2, n / 2);
  const auto window = static_cast<std::size_t>(windowSeconds * rate);
  const auto hop = static_cast<std::size_t>(hopSeconds * rate);
  if (window == 0 || hop == 0 || 2 * window > n) return r;
  const std::size_t starts = n / hop;
  const auto inHead = [&](std::size_t s) { return static_cast<double>(s * hop + window) <= headSeconds * rate; };
  for (std::size_t i = 0; i < starts; ++i) {
    for (std::size_t j = i + 1; j < starts; ++j) {
      const std::size_t apart = (j - i) * hop;
      if (apart < window || n - apart < window) continue;  // overlapping, one way round or the other
      const double c = Correlation(mid, i * hop, j * hop, window);
      r.whole = std::max(r.whole, c);
      if (inHead(i) || inHead(j)) r.head = std::max(r.head, c);
    }
  }
  return r;
}

std::array<double, 12> PitchClassShares(const PcmClip& clip) {
  constexpr std::size_t FACTOR = 4;
  std::array<double, 12> energy{};
  const std::vector<double> mid = MidSignal(clip, FACTOR);
  const double rate = static_cast<double>(clip.sampleRate) / FACTOR;
  // A window of about 34 cycles resolves a quarter-tone at every pitch (constant Q); Hann
  // windows overlapping by half cover every sample evenly.
  constexpr double CYCLES = 34.0;
  for (int note = 48; note <= 96; ++note) {
    const double hz = NoteHz(note);
    const auto length = static_cast<std::size_t>(CYCLES * rate / hz);
    if (length < 8 || length > mid.size()) continue;
    const double coefficient = 2.0 * std::cos(TWO_PI * hz / rate);
    double sum = 0.0;
    for (std::size_t start = 0; start + length <= mid.size(); start += length / 2) {
      double s1 = 0.0;
      double s2 = 0.0;
      for (std::size_t i = 0; i < length; ++i) {
        const double w = 0.5 - 0.5 * std::cos(TWO_PI * static_cast<double>(i) / static_cast<double>(length - 1));
        const double s0 = w * mid[start + i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
      }
      // Goertzel power, per sample of window so long and short windows weigh alike.
      sum += (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / static_cast<double>(length);
    }
    energy[static_cast<std::size_t>(note % 12)] += sum;
  }
  const double total = std::accumulate(energy.begin(), energy.end(), 0.0);
  if (total > 0.0) {
    for (double& e : energy) e /= total;
  }
  return energy;
}

double OffKeyShare(const std::array<double, 12>& tune, const std::array<double, 12>& key) {
  std::array<std::size_t, 12> order{};
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key[a] > key[b]; });
  double off = 0.0;
  for (std::size_t k = 7; k < 12; ++k) off += tune[order[k]];
  const double total = std::accumulate(tune.begin(), tune.end(), 0.0);
  return total > 0.0 ? off / total : 0.0;
}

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
  levels.highBandDb = BandShareDb(clip, HIGH_BAND_HZ);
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

double CodingErrorDb(const PcmClip& rendered, const PcmClip& shipped) {
  const std::size_t n = std::min(rendered.samples.size(), shipped.samples.size());
  double signal = 0.0;
  double error = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = rendered.samples[i];
    const double d = static_cast<double>(shipped.samples[i]) - a;
    signal += a * a;
    error += d * d;
  }
  if (error <= 0.0) return -200.0;
  if (signal <= 0.0) return 200.0;
  return 10.0 * std::log10(error / signal);
}

}  // namespace ovl::synth
