#pragma once
// Small math every voice shares: the sample rate, pitch, decibels, and the envelope shapes.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovl::synth {

inline constexpr int SAMPLE_RATE = 44100;
inline constexpr double PI = std::numbers::pi;
inline constexpr double TWO_PI = 2.0 * std::numbers::pi;

// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz); fractions detune.
inline double NoteHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

inline double DbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double GainToDb(double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -200.0; }

// 0..1 as x goes 0..1, with zero slope at both ends (a raised cosine). Envelopes built from it
// never have a corner, and a corner is what the ear hears as a click.
inline double SmoothRamp(double x) {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  return 0.5 - 0.5 * std::cos(PI * x);
}

// Struck sound: smooth rise over `attack` seconds, then exponential decay with time constant
// `decay` seconds.
inline double AttackDecay(double t, double attack, double decay) {
  if (t <= 0.0) return 0.0;
  if (t < attack) return SmoothRamp(t / attack);
  return std::exp(-(t - attack) / decay);
}

// Held sound: smooth rise, flat hold, smooth release; exactly zero once released.
inline double AttackHoldRelease(double t, double attack, double hold, double release) {
  if (t <= 0.0) return 0.0;
  if (t < attack) return SmoothRamp(t / attack);
  if (t < attack + hold) return 1.0;
  return SmoothRamp(1.0 - (t - attack - hold) / release);
}

// 1 until `fade` seconds before `length`, then smoothly down to exactly 0 at `length`: closes a
// voice whose exponential decay would otherwise never quite reach silence.
inline double EndFade(double t, double length, double fade) {
  return SmoothRamp((length - t) / std::max(fade, 1e-6));
}

}  // namespace ovl::synth
