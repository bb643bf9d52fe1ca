#pragma once
// The instruments the clips and loops are played on. Each renders one note into a buffer at the
// note's start; every one begins and ends on silence, so no note can click.

#include "AudioBuffer.h"

namespace ovl::synth {

struct Note {
  double start = 0.0;    // seconds from the start of the buffer
  double pitch = 60.0;   // MIDI note number (fractions detune)
  double length = 0.25;  // held notes: seconds until release; struck notes: their ring time
  float velocity = 1.0f;
  float pan = 0.0f;  // -1 left .. +1 right
};

// Soft tuned bar with a bell's shimmer (the two ears are detuned a hair). `length` is the
// fundamental's decay time constant.
void PlayChime(AudioBuffer& out, const Note& note);

// Mellow electric-piano key (two-operator FM whose brightness fades after the strike).
void PlayKeys(AudioBuffer& out, const Note& note);

// Slow, wide pad from three detuned soft saws under a gently breathing lowpass.
void PlayPad(AudioBuffer& out, const Note& note, double attackSeconds, double releaseSeconds);

// Round sine bass with a little second harmonic so small speakers still hint at it.
void PlaySubBass(AudioBuffer& out, const Note& note);

// Short plucked bass whose filter snaps shut: the pulse under the in-game loop.
void PlayPulseBass(AudioBuffer& out, const Note& note);

// Bright synth pluck for arpeggios. `length` is its decay time constant.
void PlayPluck(AudioBuffer& out, const Note& note);

// Soft kick: a sine dropping quickly in pitch. The pitch field is unused.
void PlayKick(AudioBuffer& out, const Note& note);

// Soft hi-hat or shaker from band-limited noise (little above 8 kHz). `length` is its decay
// time constant.
void PlayHat(AudioBuffer& out, const Note& note);

// Light snare: band-passed noise over a short tone body.
void PlaySnare(AudioBuffer& out, const Note& note);

}  // namespace ovl::synth
