/*
 * Measures finished clips against the header's bounds and returns one verdict each for loop, snare
 * and sting, in that order. A missed bound only clears that entry's ok, so the later checks still
 * run.
 */
#include "ListeningChecks.h"

#include <cstdio>

#include "AudioBuffer.h"
#include "ClipCheck.h"
#include "Instruments.h"

namespace ovl::synth {

std::vector<Listening> ListeningChecks(const PcmClip& ingameMusic, const PcmClip& menuMusic, const PcmClip& gameOver) {
  std::vector<Listening> out;
  char text[256];

  const Repetition r = MeasureRepetition(ingameMusic, REPEAT_WINDOW_SECONDS, REPEAT_HOP_SECONDS, HEAD_SECONDS);
  const Repetition tune =
      MeasureRepetition(ingameMusic, REPEAT_WINDOW_SECONDS, REPEAT_HOP_SECONDS, HEAD_SECONDS, TUNE_FROM_HZ);
  std::snprintf(text, sizeof text,
                "first half against second %.2f (bound %.2f); four bars from the first %.0f s against any other "
                "four %.2f, any two %.2f (bound %.2f); above %.0f Hz (the tune without kick and bass) %.2f and %.2f (bound %.2f)",
                r.halves, MAX_HALVES_CORRELATION, HEAD_SECONDS, r.head, r.whole, MAX_BEAT_CORRELATION, TUNE_FROM_HZ, tune.head, tune.whole,
                MAX_TUNE_CORRELATION);
  // r.head is reported but not judged; with the beat left in, only halves and whole have bounds.
  out.push_back({"in-game loop", text,
                 r.halves <= MAX_HALVES_CORRELATION && r.whole <= MAX_BEAT_CORRELATION && tune.head <= MAX_TUNE_CORRELATION &&
                     tune.whole <= MAX_TUNE_CORRELATION});

  // The note starts at 0.01 s and PlaySnare renders 0.45 s, so it ends at 0.46 s, inside the
  // buffer.
  AudioBuffer snare(SecondsToFrames(0.6));
  // Pitch and start feed the noise seed, so keeping them fixed repeats the same noise on each run;
  // PlaySnare ignores length.
  PlaySnare(snare, Note{0.01, 0.0, 0.0, 0.8f, 0.0f});
  const PcmClip snareClip = ToPcm16(snare);
  const double top = BandShareDb(snareClip, SNARE_TOP_HZ);
  std::snprintf(text, sizeof text, "%.1f dB of its energy above 8 kHz (bound %.1f), %.1f dB above 12 kHz, %.1f dB above 16 kHz",
                top, MAX_SNARE_TOP_DB, BandShareDb(snareClip, 12000.0), BandShareDb(snareClip, 16000.0));
  // Levels are negative dB: -35 passes a bound of -30, -25 fails.
  out.push_back({"snare", text, top <= MAX_SNARE_TOP_DB});

  // Order matters: the second argument sets the key, the first is judged against it.
  const double offKey = OffKeyShare(PitchClassShares(gameOver), PitchClassShares(menuMusic));
  std::snprintf(text, sizeof text, "%.1f %% of its tonal energy off the menu music's key (bound %.0f %%)",
                100.0 * offKey, 100.0 * MAX_STING_OFF_KEY);
  out.push_back({"game-over sting", text, offKey <= MAX_STING_OFF_KEY});
  return out;
}

}  // namespace ovl::synth
