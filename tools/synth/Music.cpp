#include "Music.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "Instruments.h"
#include "PingPongDelay.h"
#include "Reverb.h"
#include "SynthMath.h"

namespace ovl::synth {

namespace {

// Every voice and effect has died below -100 dB this long after the loop's last note. One pass
// of the score is rendered with this much room after it, then folded back onto the start.
constexpr double TAIL_SECONDS = 8.0;

struct Chord {
  std::vector<double> pad;  // sustained voicing, low to high
  std::vector<double> arp;  // tones the arpeggio walks through, low to high
  double bass = 0.0;
};

struct Tempo {
  double bpm;
  double Seconds(double beats) const { return beats * 60.0 / bpm; }
};

// One pass of the score plus room for every tail.
struct LoopLength {
  std::size_t loopFrames;
  std::size_t renderFrames;
};

LoopLength LoopFor(const Tempo& tempo, double beats) {
  const std::size_t loopFrames = SecondsToFrames(tempo.Seconds(beats));
  return {loopFrames, loopFrames + SecondsToFrames(TAIL_SECONDS)};
}

// Wraps the rendered pass onto itself and sets the music's level.
AudioBuffer FinishLoop(AudioBuffer mix, std::size_t loopFrames) {
  mix.FoldInto(loopFrames);
  mix.NormalizePeak(static_cast<float>(DbToGain(MUSIC_PEAK_DB)));
  return mix;
}

// Spreads a chord's voices across the stereo field, low notes left, high notes right.
float SpreadPan(std::size_t index, std::size_t count, float width) {
  if (count < 2) return 0.0f;
  return width * (2.0f * static_cast<float>(index) / static_cast<float>(count - 1) - 1.0f);
}

// A melody note, placed in beats from the start of its section.
struct Phrase {
  double beat;
  double pitch;
  double beats;  // how long it is held (keys) or how long it rings (chimes)
};

// ---- The menu loop

// D major. The A chords are I - vi - IV - V with added ninths and sixths: open, unhurried,
// never resolving hard.
const Chord D_MAJ9{{50, 57, 61, 64, 66}, {62, 66, 69, 73, 76, 78}, 38};
const Chord B_MIN9{{47, 54, 57, 61, 62}, {59, 62, 66, 69, 73, 74}, 35};
const Chord G_MAJ9{{55, 59, 62, 66, 69}, {62, 67, 71, 74, 78, 81}, 31};
const Chord A_6SUS2{{57, 59, 64, 66, 69}, {64, 69, 71, 73, 76, 78}, 33};
// The B section leans on the subdominant side and walks the bass down before the dominant.
const Chord F_SHARP_MIN7{{54, 57, 61, 64, 69}, {61, 64, 66, 69, 73, 76}, 30};
const Chord E_MIN9{{52, 59, 62, 66, 67}, {59, 62, 64, 67, 71, 74}, 40};
const Chord A_7SUS4{{55, 57, 62, 64, 69}, {62, 64, 67, 69, 74, 76}, 33};
const Chord A_7{{55, 57, 61, 64, 69}, {61, 64, 67, 69, 73, 76}, 33};

enum class MenuArp {
  Rest,
  Climb,     // eighths, rising shape
  Fall,      // eighths, wandering down
  Quarters,  // one note a beat: the B section breathes slower
  RunUp,     // a fill that ends a section: straight up the chord into the next downbeat
  RunDown,   // the same from the top, settling onto the next chord
};

struct MenuBar {
  const Chord* chord;
  bool chordStarts;  // pads and bass strike here and hold until the next chord starts
  MenuArp arp;
  bool bass;
  bool sparkle;  // a high chime glint on beat one
};

struct MenuSection {
  std::vector<MenuBar> bars;
  std::vector<Phrase> melody;  // on the chime, over the keys
};

// Which arp tone each eighth plays, two bars of shape per pattern.
constexpr std::array<std::size_t, 6> CLIMB_FIRST = {0, 2, 4, 3, 5, 4};
constexpr std::array<std::size_t, 6> CLIMB_SECOND = {1, 3, 5, 4, 2, 3};
constexpr std::array<std::size_t, 6> FALL_FIRST = {5, 3, 4, 2, 3, 1};
constexpr std::array<std::size_t, 6> FALL_SECOND = {4, 2, 3, 1, 2, 0};
constexpr std::array<std::size_t, 6> RUN_UP = {0, 1, 2, 3, 4, 5};
constexpr std::array<std::size_t, 6> RUN_DOWN = {5, 4, 3, 2, 1, 0};
constexpr std::array<float, 6> MENU_ACCENTS = {0.9f, 0.5f, 0.7f, 0.5f, 0.65f, 0.5f};

// A (8 bars) - A' with a chime melody (8) - B on new chords (8) - a thinned-out bridge (4):
// 28 bars of 3/4 at 80 BPM, 63 s.
std::vector<MenuSection> MenuScore() {
  using A = MenuArp;
  const auto pair = [](const Chord& c, A first, A second, bool bass, bool sparkle) {
    return std::array<MenuBar, 2>{{{&c, true, first, bass, false}, {&c, false, second, bass, sparkle}}};
  };
  const auto section = [](std::initializer_list<std::array<MenuBar, 2>> pairs, std::vector<Phrase> melody) {
    MenuSection s;
    for (const auto& p : pairs) s.bars.insert(s.bars.end(), p.begin(), p.end());
    s.melody = std::move(melody);
    return s;
  };
  std::vector<MenuSection> score;
  score.push_back(section({pair(D_MAJ9, A::Climb, A::Climb, true, true), pair(B_MIN9, A::Climb, A::Climb, true, true),
                           pair(G_MAJ9, A::Fall, A::Fall, true, true), pair(A_6SUS2, A::Fall, A::RunUp, true, true)},
                          {}));
  // A': the same chords under a slow singable line; the glints step aside for it.
  score.push_back(section({pair(D_MAJ9, A::Fall, A::Fall, true, false), pair(B_MIN9, A::Fall, A::Fall, true, false),
                           pair(G_MAJ9, A::Climb, A::Climb, true, false), pair(A_6SUS2, A::Climb, A::RunDown, true, false)},
                          {{0, 78, 2},  {2, 81, 1},  {3, 76, 3},     // F#  A  E
                           {6, 74, 2},  {8, 78, 1},  {9, 73, 3},     // D  F#  C#
                           {12, 83, 2}, {14, 81, 1}, {15, 78, 3},    // B  A  F#
                           {18, 76, 2}, {20, 78, 1}, {21, 76, 3}}));  // E  F#  E
  // B: IV - iii - ii - V7sus4 - V7, one note a beat, the sus resolving inside the last chord.
  MenuSection b = section({pair(G_MAJ9, A::Quarters, A::Quarters, true, true),
                           pair(F_SHARP_MIN7, A::Quarters, A::Quarters, true, true),
                           pair(E_MIN9, A::Quarters, A::Quarters, true, true)},
                          {});
  b.bars.push_back({&A_7SUS4, true, A::Quarters, true, false});
  b.bars.push_back({&A_7, true, A::RunUp, true, true});
  score.push_back(std::move(b));
  // Bridge: the bass and keys drop out over vi, come back over IV, and the run up over V hands
  // the loop back to its top.
  score.push_back(section({pair(B_MIN9, A::Rest, A::Rest, false, true)}, {}));
  score.back().bars.push_back({&G_MAJ9, true, A::Climb, true, false});
  score.back().bars.push_back({&A_6SUS2, true, A::RunUp, true, true});
  return score;
}

std::span<const std::size_t> MenuPattern(MenuArp arp, bool secondBarOfChord) {
  switch (arp) {
    case MenuArp::Climb:
      return secondBarOfChord ? std::span<const std::size_t>(CLIMB_SECOND) : CLIMB_FIRST;
    case MenuArp::Fall:
      return secondBarOfChord ? std::span<const std::size_t>(FALL_SECOND) : FALL_FIRST;
    case MenuArp::RunUp:
      return RUN_UP;
    case MenuArp::RunDown:
      return RUN_DOWN;
    case MenuArp::Quarters:
    case MenuArp::Rest:
      break;
  }
  return {};
}

// ---- The in-game loop

// A minor, one chord a bar.
const Chord A_MIN_ADD9{{57, 60, 64, 71}, {69, 72, 76, 83}, 45};
const Chord F_ADD9{{53, 57, 60, 67}, {65, 69, 72, 79}, 41};
const Chord C_6{{55, 60, 64, 69}, {67, 72, 76, 79}, 36};
const Chord G_ADD9{{55, 59, 62, 69}, {67, 71, 74, 81}, 43};
const Chord D_MIN_ADD9{{53, 57, 62, 64}, {65, 69, 74, 76}, 38};
const Chord E_7{{56, 59, 62, 64}, {64, 68, 71, 74}, 40};
const Chord E_MIN7{{55, 59, 62, 64}, {64, 67, 71, 74}, 40};
const Chord E_7SUS4{{57, 59, 62, 64}, {64, 69, 71, 74}, 40};

enum class Drums {
  None,
  Four,    // a kick on every beat, the snare on two and four
  Half,    // half time: kick on one and the "and" of three, the snare on three
  Broken,  // kick on one, the last sixteenth of one and on three and its "and"; snare on two and four
};
enum class Hats { None, OffBeat, Full };
enum class Bass {
  Sub,    // one long low note a bar
  Pulse,  // root on the beat, octave on the off-beat
  Skip,   // the same notes with the second beat's root pushed ahead
  Walk,   // quarter notes: root, fifth, octave, fifth
};
enum class PlayArp {
  Sixteenths,  // up and down the chord
  Eighths,     // a wider, slower shape
  Climb,       // sixteenths in overlapping rising fours
  Falling,     // the same from the top, wandering down
  Syncopated,  // a three-three-two figure of longer notes
};
enum class Fill {
  None,
  Pickup,    // two snares into the next bar
  Triplet,   // three quick snares
  Run,       // four sixteenths over the last beat, rising
  Roll,      // the whole bar in sixteenths, swelling
};

struct PlayBar {
  const Chord* chord;
  Drums drums;
  Hats hats;
  Bass bass;
  PlayArp arp;
  bool glint;  // a chime on beat one, an octave above the arp's top
  Fill fill;
  bool liftArp = false;    // the arp's figure one chord tone higher: a chord that comes back sounds new
  bool openPads = false;   // the pad's two lowest notes an octave up, the others an octave down: open
};

struct PlaySection {
  std::vector<PlayBar> bars;
  std::vector<Phrase> lead;    // on the keys
  std::vector<Phrase> chimes;  // on the chime, `beats` being how long it rings
};

// Chord tones the arp plays, 0..3 from the chord, 4 and 5 the first two an octave up.
constexpr std::array<std::size_t, 16> ARP_SIXTEENTHS = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 4, 3};
constexpr std::array<std::size_t, 8> ARP_EIGHTHS = {0, 2, 1, 3, 2, 4, 3, 1};
constexpr std::array<std::size_t, 16> ARP_CLIMB = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 4};
constexpr std::array<std::size_t, 16> ARP_FALLING = {5, 4, 3, 2, 4, 3, 2, 1, 3, 2, 1, 0, 2, 1, 0, 1};
// Sixteenth positions and tones of the three-three-two figure (twice a bar).
constexpr std::array<int, 6> SYNCOPATED_AT = {0, 3, 6, 8, 11, 14};
constexpr std::array<std::size_t, 6> SYNCOPATED_TONES = {0, 2, 4, 1, 3, 5};

PlaySection MakeSection(std::initializer_list<const Chord*> chords, Drums drums, Hats hats, Bass bass,
                        PlayArp arp, Fill fill) {
  PlaySection s;
  for (const Chord* c : chords) s.bars.push_back({c, drums, hats, bass, arp, false, Fill::None});
  s.bars.back().fill = fill;
  return s;
}

// The second half of a section whose chords come round twice plays its arp a chord tone higher.
void LiftSecondHalf(PlaySection& s) {
  for (std::size_t b = s.bars.size() / 2; b < s.bars.size(); ++b) s.bars[b].liftArp = true;
}

void OpenPads(PlaySection& s) {
  for (PlayBar& bar : s.bars) bar.openPads = true;
}

// 48 bars of 4/4 at 120 BPM, 96 s, in seven sections that never play the same four bars twice:
// a round of 20 to 40 s hears the verse, the chorus and a lift on new chords before anything
// comes back, and what comes back comes back changed (other drums, bass and arp figures, a new
// line on top).
//   A       8 bars  the verse: four on the floor, sixteenth arp, pulsing bass
//   B       8       the chorus: eighth arp under a falling keys lead
//   C       4       a lift on C - G - Dm - Am: half time, climbing arp, a chime tune
//   A'      8       the verse's chords on a broken beat, falling arp, pushed bass, chime answers
//   D       8       the breakdown: four bars without drums, then the beat rolls back in
//   B'      8       the chorus's chords under a rising lead, climbing arp, walking bass
//   turn    4       Am - F - G - E7 in half time on the syncopated figure, running into the top
std::vector<PlaySection> IngameScore() {
  const auto* am = &A_MIN_ADD9;
  const auto* f = &F_ADD9;
  const auto* c = &C_6;
  const auto* g = &G_ADD9;
  const auto* dm = &D_MIN_ADD9;
  std::vector<PlaySection> score;
  // The E7 in the last bar pulls back into the Am that opens the next section.
  PlaySection verse = MakeSection({am, f, c, g, am, f, dm, &E_7}, Drums::Four, Hats::Full, Bass::Pulse,
                                  PlayArp::Sixteenths, Fill::Pickup);
  LiftSecondHalf(verse);
  score.push_back(std::move(verse));

  PlaySection chorus = MakeSection({f, g, &E_MIN7, am, dm, g, &E_7SUS4, &E_7}, Drums::Four, Hats::Full,
                                   Bass::Pulse, PlayArp::Eighths, Fill::Run);
  // A falling sequence, one step lower each bar, then a climb to the leading tone.
  chorus.lead = {{0, 81, 1.5},  {1.5, 79, 0.5},  {2, 77, 2},                     // A G F
                 {4, 79, 1.5},  {5.5, 77, 0.5},  {6, 74, 2},                     // G F D
                 {8, 76, 1.5},  {9.5, 74, 0.5},  {10, 71, 2},                    // E D B
                 {12, 72, 1.5}, {13.5, 71, 0.5}, {14, 69, 2},                    // C B A
                 {16, 77, 1.5}, {17.5, 76, 0.5}, {18, 74, 1},    {19, 77, 1},    // F E D F
                 {20, 79, 1.5}, {21.5, 77, 0.5}, {22, 74, 2},                    // G F D
                 {24, 76, 1},   {25, 81, 1},     {26, 83, 2},                    // E A B
                 {28, 80, 2},   {30, 76, 1},     {31, 74, 1}};                   // G# E D
  score.push_back(std::move(chorus));

  PlaySection lift = MakeSection({c, g, dm, am}, Drums::Half, Hats::OffBeat, Bass::Sub, PlayArp::Climb, Fill::Run);
  lift.chimes = {{0, 79, 1},  {1, 76, 1},    {2, 72, 2},     // G E C
                 {4, 74, 1},  {5, 79, 1},    {6, 83, 2},     // D G B
                 {8, 81, 1},  {9, 77, 1},    {10, 74, 2},    // A F D
                 {12, 76, 1.5}, {13.5, 72, 0.5}, {14, 69, 2}};  // E C A
  score.push_back(std::move(lift));

  PlaySection again = MakeSection({am, f, c, g, am, f, dm, &E_7}, Drums::Broken, Hats::Full, Bass::Skip,
                                  PlayArp::Falling, Fill::Triplet);
  for (std::size_t b = 0; b < again.bars.size(); b += 2) again.bars[b].glint = true;
  LiftSecondHalf(again);
  OpenPads(again);
  // Each pair of bars ends on a short chime answer.
  again.chimes = {{6, 76, 0.5},  {6.5, 79, 0.5},  {7, 81, 1},    // E G A
                  {14, 81, 0.5}, {14.5, 79, 0.5}, {15, 76, 1},   // A G E
                  {22, 72, 0.5}, {22.5, 74, 0.5}, {23, 76, 1},   // C D E
                  {30, 74, 0.5}, {30.5, 71, 0.5}, {31, 68, 1}};  // D B G#
  score.push_back(std::move(again));

  PlaySection breakdown = MakeSection({dm, am, f, g, dm, am, f, &E_7}, Drums::None, Hats::None, Bass::Sub,
                                      PlayArp::Eighths, Fill::Roll);
  for (std::size_t b = 4; b < breakdown.bars.size(); ++b) {
    breakdown.bars[b].drums = Drums::Four;
    breakdown.bars[b].hats = Hats::OffBeat;
    breakdown.bars[b].bass = Bass::Pulse;
  }
  LiftSecondHalf(breakdown);
  OpenPads(breakdown);
  score.push_back(std::move(breakdown));

  PlaySection chorusAgain = MakeSection({f, g, &E_MIN7, am, dm, g, &E_7SUS4, &E_7}, Drums::Broken, Hats::OffBeat,
                                        Bass::Walk, PlayArp::Climb, Fill::Pickup);
  // The chorus's line turned upwards: each bar climbs where the first one fell.
  chorusAgain.lead = {{0, 72, 1.5},  {1.5, 74, 0.5},  {2, 76, 2},    // C D E
                      {4, 74, 1.5},  {5.5, 76, 0.5},  {6, 79, 2},    // D E G
                      {8, 76, 1.5},  {9.5, 79, 0.5},  {10, 83, 2},   // E G B
                      {12, 81, 3},   {15, 79, 1},                    // A G
                      {16, 77, 2},   {18, 81, 2},                    // F A
                      {20, 83, 1.5}, {21.5, 81, 0.5}, {22, 79, 2},   // B A G
                      {24, 81, 2},   {26, 79, 1},     {27, 76, 1},   // A G E
                      {28, 80, 2},   {30, 83, 2}};                   // G# B
  for (std::size_t b = 1; b < chorusAgain.bars.size(); b += 2) chorusAgain.bars[b].glint = true;
  OpenPads(chorusAgain);
  score.push_back(std::move(chorusAgain));

  PlaySection turn = MakeSection({am, f, g, &E_7}, Drums::Half, Hats::Full, Bass::Walk, PlayArp::Syncopated, Fill::Run);
  OpenPads(turn);
  score.push_back(std::move(turn));
  return score;
}

}  // namespace

AudioBuffer RenderMenuMusic() {
  const Tempo tempo{80.0};
  constexpr int BEATS_PER_BAR = 3;
  const std::vector<MenuSection> score = MenuScore();
  std::size_t totalBars = 0;
  for (const MenuSection& s : score) totalBars += s.bars.size();

  const LoopLength length = LoopFor(tempo, BEATS_PER_BAR * static_cast<double>(totalBars));
  AudioBuffer pads(length.renderFrames);
  AudioBuffer bass(length.renderFrames);
  AudioBuffer arp(length.renderFrames);
  AudioBuffer sparkle(length.renderFrames);
  std::size_t barIndex = 0;
  for (const MenuSection& section : score) {
    const double sectionStart = tempo.Seconds(static_cast<double>(barIndex * BEATS_PER_BAR));
    for (std::size_t b = 0; b < section.bars.size(); ++b, ++barIndex) {
      const MenuBar& bar = section.bars[b];
      const Chord& chord = *bar.chord;
      const double start = tempo.Seconds(static_cast<double>(barIndex * BEATS_PER_BAR));
      if (bar.chordStarts) {
        std::size_t heldBars = 1;
        while (b + heldBars < section.bars.size() && !section.bars[b + heldBars].chordStarts) ++heldBars;
        const double hold = tempo.Seconds(static_cast<double>(heldBars * BEATS_PER_BAR));
        // Long attack and longer release: each chord swells in under the last one's fade, and
        // the last chord's release rings across the loop join into the first.
        for (std::size_t v = 0; v < chord.pad.size(); ++v) {
          PlayPad(pads, Note{start, chord.pad[v], hold, 0.2f, SpreadPan(v, chord.pad.size(), 0.5f)}, 1.2, 2.0);
        }
        // The bass follows the bar's own flag: a chord may start without it and let it in later.
        if (bar.bass) PlaySubBass(bass, Note{start, chord.bass, hold, 0.5f, 0.0f});
      } else if (bar.bass && b > 0 && !section.bars[b - 1].bass) {
        PlaySubBass(bass, Note{start, chord.bass, tempo.Seconds(BEATS_PER_BAR), 0.5f, 0.0f});
      }
      const bool secondBar = !bar.chordStarts;
      if (bar.arp == MenuArp::Quarters) {
        // Root, fifth-ish, top across the bar; the second bar answers from above.
        static constexpr std::array<std::size_t, 3> UP = {0, 2, 4};
        static constexpr std::array<std::size_t, 3> DOWN = {5, 3, 1};
        const auto& tones = secondBar ? DOWN : UP;
        for (std::size_t q = 0; q < tones.size(); ++q) {
          const std::size_t tone = tones[q];
          PlayKeys(arp, Note{start + tempo.Seconds(static_cast<double>(q)), chord.arp[tone], 0.5,
                             q == 0 ? 0.75f : 0.55f, SpreadPan(tone, chord.arp.size(), 0.4f)});
        }
      }
      const std::span<const std::size_t> pattern = MenuPattern(bar.arp, secondBar);
      for (std::size_t e = 0; e < pattern.size(); ++e) {
        const std::size_t tone = pattern[e];
        float accent = MENU_ACCENTS[e];
        // The run swells towards the next downbeat instead of leaning on its first note.
        if (bar.arp == MenuArp::RunUp) accent = 0.45f + 0.07f * static_cast<float>(e);
        if (bar.arp == MenuArp::RunDown) accent = 0.75f - 0.05f * static_cast<float>(e);
        PlayKeys(arp, Note{start + tempo.Seconds(0.5 * static_cast<double>(e)), chord.arp[tone], 0.3, accent,
                           SpreadPan(tone, chord.arp.size(), 0.4f)});
      }
      // A high glint, mostly heard through the reverb.
      if (bar.sparkle) {
        PlayChime(sparkle, Note{start, chord.arp.back() + 12.0, 0.5, 0.35f, barIndex % 4 < 2 ? 0.4f : -0.4f});
      }
    }
    for (const Phrase& p : section.melody) {
      PlayChime(sparkle, Note{sectionStart + tempo.Seconds(p.beat), p.pitch, 0.25 * tempo.Seconds(p.beats), 0.55f,
                              0.15f});
    }
  }

  PingPongDelay echo(tempo.Seconds(1.0), 0.32f, 3200.0);
  AudioBuffer echoes = echo.Process(arp);
  AudioBuffer send(length.renderFrames);
  send.Mix(pads, 0.5f);
  send.Mix(arp, 0.5f);
  send.Mix(sparkle, 1.0f);
  send.Mix(echoes, 0.5f);
  Reverb hall(2.8, 4500.0, 0.02);
  const AudioBuffer wet = hall.Process(send);

  AudioBuffer mix(length.renderFrames);
  mix.Mix(pads, 0.65f);
  mix.Mix(bass, 0.6f);
  mix.Mix(arp, 1.0f);
  mix.Mix(sparkle, 1.2f);
  mix.Mix(echoes, 0.4f);
  mix.Mix(wet, 0.3f);
  return FinishLoop(std::move(mix), length.loopFrames);
}

AudioBuffer RenderIngameMusic() {
  const Tempo tempo{120.0};
  constexpr int BEATS_PER_BAR = 4;
  const std::vector<PlaySection> score = IngameScore();
  std::vector<const PlayBar*> bars;
  for (const PlaySection& s : score) {
    for (const PlayBar& b : s.bars) bars.push_back(&b);
  }

  const LoopLength length = LoopFor(tempo, BEATS_PER_BAR * static_cast<double>(bars.size()));
  AudioBuffer kick(length.renderFrames);
  AudioBuffer snare(length.renderFrames);
  AudioBuffer hats(length.renderFrames);
  AudioBuffer bass(length.renderFrames);
  AudioBuffer arp(length.renderFrames);
  AudioBuffer pads(length.renderFrames);
  AudioBuffer lead(length.renderFrames);
  // How deep the pads and bass dip under each beat's kick; none where the kick rests.
  std::vector<double> duckDepth(bars.size() * BEATS_PER_BAR, 0.0);
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const PlayBar& bar = *bars[b];
    const Chord& chord = *bar.chord;
    const double barStart = tempo.Seconds(static_cast<double>(b * BEATS_PER_BAR));
    const auto at = [&](double beats) { return barStart + tempo.Seconds(beats); };
    for (std::size_t v = 0; v < chord.pad.size(); ++v) {
      const float pan = SpreadPan(v, chord.pad.size(), 0.6f);
      const double pitch = chord.pad[v] + (bar.openPads ? (v < 2 ? 12.0 : -12.0) : 0.0);
      PlayPad(pads, Note{barStart, pitch, tempo.Seconds(BEATS_PER_BAR), 0.12f, pan}, 0.3, 0.9);
    }
    switch (bar.bass) {
      case Bass::Pulse:
        for (int e = 0; e < 2 * BEATS_PER_BAR; ++e) {
          // Root on the beat, octave on the off-beat: the pulse.
          const bool offBeat = e % 2 == 1;
          PlayPulseBass(bass, Note{at(0.5 * e), chord.bass + (offBeat ? 12.0 : 0.0), 0.17, offBeat ? 0.7f : 1.0f, 0.0f});
        }
        break;
      case Bass::Skip: {
        // The same notes with the second beat's root pushed ahead: a push rather than a pulse.
        static constexpr std::array<double, 6> BEATS = {0.0, 0.5, 1.5, 2.0, 2.5, 3.5};
        static constexpr std::array<bool, 6> OCTAVE = {false, true, false, false, true, true};
        for (std::size_t e = 0; e < BEATS.size(); ++e) {
          PlayPulseBass(bass, Note{at(BEATS[e]), chord.bass + (OCTAVE[e] ? 12.0 : 0.0), 0.17,
                                   OCTAVE[e] ? 0.7f : 1.0f, 0.0f});
        }
        break;
      }
      case Bass::Sub:
        PlaySubBass(bass, Note{barStart, chord.bass, tempo.Seconds(BEATS_PER_BAR - 0.5), 0.7f, 0.0f});
        break;
      case Bass::Walk: {
        static constexpr std::array<double, 4> STEPS = {0.0, 7.0, 12.0, 7.0};
        for (int beat = 0; beat < BEATS_PER_BAR; ++beat) {
          PlayPulseBass(bass, Note{at(beat), chord.bass + STEPS[static_cast<std::size_t>(beat)], 0.35,
                                   beat == 0 ? 1.0f : 0.75f, 0.0f});
        }
        break;
      }
    }
    const auto tonePitch = [&](std::size_t index) {
      if (bar.liftArp) ++index;
      return chord.arp[index % 4] + 12.0 * static_cast<double>(index / 4);
    };
    const auto sixteenths = [&](std::span<const std::size_t> tones) {
      for (std::size_t s = 0; s < tones.size(); ++s) {
        const float accent = s % 4 == 0 ? 0.8f : (s % 2 == 0 ? 0.5f : 0.36f);
        PlayPluck(arp, Note{at(0.25 * static_cast<double>(s)), tonePitch(tones[s]), 0.12, accent,
                            s % 2 == 0 ? -0.3f : 0.3f});
      }
    };
    switch (bar.arp) {
      case PlayArp::Sixteenths:
        sixteenths(ARP_SIXTEENTHS);
        break;
      case PlayArp::Climb:
        sixteenths(ARP_CLIMB);
        break;
      case PlayArp::Falling:
        sixteenths(ARP_FALLING);
        break;
      case PlayArp::Eighths:
        for (std::size_t e = 0; e < ARP_EIGHTHS.size(); ++e) {
          const float accent = e % 2 == 0 ? 0.6f : 0.42f;
          PlayPluck(arp, Note{at(0.5 * static_cast<double>(e)), tonePitch(ARP_EIGHTHS[e]), 0.2, accent,
                              e % 2 == 0 ? -0.35f : 0.35f});
        }
        break;
      case PlayArp::Syncopated:
        for (int half = 0; half < 2; ++half) {
          for (std::size_t k = 0; k < SYNCOPATED_AT.size() / 2; ++k) {
            const std::size_t n = static_cast<std::size_t>(half) * 3 + k;
            PlayPluck(arp, Note{at(0.25 * SYNCOPATED_AT[n]), tonePitch(SYNCOPATED_TONES[n]), 0.25,
                                k == 0 ? 0.7f : 0.5f, k % 2 == 0 ? -0.3f : 0.3f});
          }
        }
        break;
    }
    if (bar.glint) PlayChime(lead, Note{barStart, chord.arp.back() + 12.0, 0.35, 0.3f, 0.3f});
    // Kicks and snares in beats from the bar's start; a kick on a beat ducks the pads under it.
    const auto kickAt = [&](double beat, float velocity) {
      PlayKick(kick, Note{at(beat), 0.0, 0.0, velocity, 0.0f});
      if (beat == std::floor(beat)) duckDepth[b * BEATS_PER_BAR + static_cast<std::size_t>(beat)] = 0.35;
    };
    const auto snareAt = [&](double beat) { PlaySnare(snare, Note{at(beat), 0.0, 0.0, 0.8f, 0.05f}); };
    switch (bar.drums) {
      case Drums::None:
        break;
      case Drums::Four:
        for (int beat = 0; beat < BEATS_PER_BAR; ++beat) {
          kickAt(beat, beat == 0 ? 1.0f : 0.85f);
          if (beat % 2 == 1) snareAt(beat);
        }
        break;
      case Drums::Half:
        kickAt(0.0, 1.0f);
        kickAt(2.5, 0.8f);
        snareAt(2.0);
        break;
      case Drums::Broken:
        kickAt(0.0, 1.0f);
        kickAt(0.75, 0.6f);
        kickAt(2.0, 0.9f);
        kickAt(2.5, 0.7f);
        snareAt(1.0);
        snareAt(3.0);
        break;
    }
    for (int beat = 0; beat < BEATS_PER_BAR && bar.hats != Hats::None; ++beat) {
      // Off-beat hat a little open, quiet shaker on the sixteenths either side.
      PlayHat(hats, Note{at(beat + 0.5), 0.0, 0.04, 0.55f, 0.2f});
      if (bar.hats == Hats::Full) {
        PlayHat(hats, Note{at(beat + 0.25), 0.0, 0.015, 0.2f, -0.25f});
        PlayHat(hats, Note{at(beat + 0.75), 0.0, 0.015, 0.25f, -0.25f});
      }
    }
    switch (bar.fill) {
      case Fill::None:
        break;
      case Fill::Pickup:
        PlaySnare(snare, Note{at(3.5), 0.0, 0.0, 0.35f, -0.1f});
        PlaySnare(snare, Note{at(3.75), 0.0, 0.0, 0.5f, 0.1f});
        break;
      case Fill::Triplet:
        for (int i = 0; i < 3; ++i) {
          PlaySnare(snare, Note{at(3.0 + i / 3.0), 0.0, 0.0, 0.3f + 0.12f * static_cast<float>(i), 0.1f * (i - 1)});
        }
        break;
      case Fill::Run:
        for (int i = 0; i < 4; ++i) {
          PlaySnare(snare, Note{at(3.0 + 0.25 * i), 0.0, 0.0, 0.3f + 0.1f * static_cast<float>(i), 0.15f * (i - 1.5f)});
        }
        break;
      case Fill::Roll:
        for (int i = 0; i < 16; ++i) {
          const float swell = static_cast<float>(i) / 15.0f;
          PlaySnare(snare, Note{at(0.25 * i), 0.0, 0.0, 0.12f + 0.45f * swell * swell, i % 2 == 0 ? -0.1f : 0.1f});
        }
        break;
    }
  }
  for (std::size_t s = 0, firstBar = 0; s < score.size(); firstBar += score[s].bars.size(), ++s) {
    const double sectionStart = tempo.Seconds(static_cast<double>(firstBar * BEATS_PER_BAR));
    for (const Phrase& p : score[s].lead) {
      PlayKeys(lead, Note{sectionStart + tempo.Seconds(p.beat), p.pitch, tempo.Seconds(p.beats) * 0.9, 0.5f, 0.1f});
    }
    for (const Phrase& p : score[s].chimes) {
      PlayChime(lead, Note{sectionStart + tempo.Seconds(p.beat), p.pitch, 0.3 * tempo.Seconds(p.beats), 0.45f, -0.15f});
    }
  }

  // Pads and bass dip under each kick and swell back: the "breathing" of modern dance pop. The
  // recovery is scaled to reach exactly full level at the next beat, so however deep one beat
  // dips and the next does not, the gain never steps; the loop is a whole number of beats, so
  // the dips line up after folding.
  const double beatSeconds = tempo.Seconds(1.0);
  const double residue = std::exp(-beatSeconds / 0.12);
  const std::size_t beatCount = duckDepth.size();
  for (std::size_t i = 0; i < length.renderFrames; ++i) {
    const double seconds = static_cast<double>(i) / SAMPLE_RATE;
    const auto beat = static_cast<std::size_t>(seconds / beatSeconds);
    const double sinceBeat = seconds - static_cast<double>(beat) * beatSeconds;
    const double depth = duckDepth[beat % beatCount];
    const double recovery = (std::exp(-sinceBeat / 0.12) - residue) / (1.0 - residue);
    const auto duck = static_cast<float>(1.0 - depth * SmoothRamp(sinceBeat / 0.006) * recovery);
    pads.Left()[i] *= duck;
    pads.Right()[i] *= duck;
    bass.Left()[i] *= 0.5f + 0.5f * duck;
    bass.Right()[i] *= 0.5f + 0.5f * duck;
  }

  PingPongDelay echo(tempo.Seconds(0.75), 0.3f, 4000.0);
  AudioBuffer echoSend(length.renderFrames);
  echoSend.Mix(arp, 1.0f);
  echoSend.Mix(lead, 0.6f);
  const AudioBuffer echoes = echo.Process(echoSend);
  AudioBuffer send(length.renderFrames);
  send.Mix(pads, 0.4f);
  send.Mix(arp, 0.35f);
  send.Mix(lead, 0.4f);
  send.Mix(snare, 0.4f);
  send.Mix(hats, 0.1f);
  send.Mix(echoes, 0.4f);
  Reverb room(1.5, 5000.0, 0.015);
  const AudioBuffer wet = room.Process(send);

  AudioBuffer mix(length.renderFrames);
  mix.Mix(kick, 0.7f);
  mix.Mix(snare, 0.8f);
  mix.Mix(hats, 0.8f);
  mix.Mix(bass, 0.45f);
  mix.Mix(arp, 0.6f);
  mix.Mix(pads, 0.6f);
  mix.Mix(lead, 0.55f);
  mix.Mix(echoes, 0.35f);
  mix.Mix(wet, 0.4f);
  return FinishLoop(std::move(mix), length.loopFrames);
}

}  // namespace ovl::synth
